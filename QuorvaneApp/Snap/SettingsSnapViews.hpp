#pragma once
// The first-run setup and the tour for the snapshot tool, as their sheets
// show them.
//
// View "setup", its view state:
//   setupStep  number  the step shown, 0 … 2; 0 when absent
// View "tour", its view state:
//   tourStep   number  the page shown, 0 … 2; 0 when absent

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

std::map<std::string, FixtureKind> setupSnapKeys();
QWidget* makeSetupSnap(AppState& state, const nlohmann::json& viewState);

std::map<std::string, FixtureKind> tourSnapKeys();
QWidget* makeTourSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
