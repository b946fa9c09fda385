#pragma once
// The frost overlay over a simulated desktop, for the snapshot tool: the
// real controller lays ice and the pill over the windows of one frozen app,
// and each ice window and pill is drawn at its frame over the desktop's
// windows, which are plain rectangles. The frost effect and visibility come
// from the configuration; a still picture shows the ice at rest.
//
// View "frost", its view state:
//   windows    array   front-most first, each {"pid": n, "name": text,
//                      "frame": [x, y, width, height] from the primary
//                      screen's top-left corner, y down, "onScreen": Boolean}
//   frozen     object  the frozen app: {"name", "kind" ("app" or "bin"),
//                      "pids": [n], "origins": [{"name", "kind", "pids"}]}
//   screens    array   each {"frame": […], "visibleFrame": […]}, y up from
//                      the primary's bottom-left corner, the primary first;
//                      one 1280 × 800 screen with a 25-point menu bar when
//                      absent
//   frontmost  object  the front app, {"pid": n, "name": text}

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

std::map<std::string, FixtureKind> frostDesktopSnapKeys();
QWidget* makeFrostDesktopSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
