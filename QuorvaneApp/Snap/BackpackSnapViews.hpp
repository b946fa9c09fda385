#pragma once
// The snapshot tool's menu-bar popover, Backpack settings sheet and app
// picker. The sheet's copy is the fixture's "backpack" view member (the
// configuration's settings without one); the picker lists the running apps
// with the "alreadyAdded" identifiers marked and the "query" typed.

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

QWidget* makePopoverSnap(AppState& state, const nlohmann::json& viewState);
std::map<std::string, FixtureKind> backpackSheetSnapKeys();
QWidget* makeBackpackSheetSnap(AppState& state, const nlohmann::json& viewState);
std::map<std::string, FixtureKind> appPickerSnapKeys();
QWidget* makeAppPickerSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
