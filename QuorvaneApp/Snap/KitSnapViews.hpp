#pragma once
// The snapshot tool's views of the kit's segmented control, mascot and
// window buttons, each on the app's background. Their view state:
//   segmented      object   {"options": [keys], "value": key, "compact": Boolean}
//   mascot         text     the MascotState ("lidClosed", …)
//   hovered        text     the button under the pointer: close, minimize, zoom
//   keyWindow      Boolean  draw as in the key window (default true)
//   macOS26        Boolean  the kit's macOS 26 test, forced for the buttons

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppContext;

std::map<std::string, FixtureKind> segmentedSnapKeys();
QWidget* makeSegmentedSnap(const nlohmann::json& viewState);

std::map<std::string, FixtureKind> mascotSnapKeys();
QWidget* makeMascotSnap(const AppContext& context, const nlohmann::json& viewState);

std::map<std::string, FixtureKind> glassButtonsSnapKeys();
QWidget* makeGlassButtonsSnap(const AppContext& context, const nlohmann::json& viewState);

} // namespace qvn
