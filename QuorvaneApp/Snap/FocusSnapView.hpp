#pragma once
// The Focus tab for the snapshot tool, over the fixture's focusState,
// installedFocusApps, runningApps and focusVaultEligibility.
//
// View "focus", its view state (every key optional):
//   query   text   typed into the search field

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

std::map<std::string, FixtureKind> focusSnapKeys();
QWidget* makeFocusSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
