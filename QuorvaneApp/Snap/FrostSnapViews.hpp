#pragma once
// The frost overlay's windows for the snapshot tool, each over a stand-in
// of the window it would cover, on the app's dark background.
//
// View "ice", its view state:
//   effect        text     "frost", "edge", "glass" or "off"; "frost" when absent
//   size          text     the covered window, "WxH"; "640x420" when absent
//   visibleRects  array    its visible parts, each [x, y, width, height] with
//                          y up from its bottom edge; the whole window when absent
//   hintWanted    Boolean  carry the "Frozen in Quorvane" badge
//   meltProgress  number   0 … 1: the melt from the pill's place, held at
//                          that share of its length; no melt when absent
// View "pill", its view state:
//   hovered       Boolean  the pointer is over the pill

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

std::map<std::string, FixtureKind> iceSnapKeys();
QWidget* makeIceSnap(const nlohmann::json& viewState);

std::map<std::string, FixtureKind> pillSnapKeys();
QWidget* makePillSnap(const nlohmann::json& viewState);

} // namespace qvn
