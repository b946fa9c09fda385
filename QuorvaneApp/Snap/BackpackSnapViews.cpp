/*
 * Builds the popover, the Backpack sheet and the app picker from a fixture's state, with empty
 * callbacks, so that they can be drawn without a shell behind them. The key functions name the
 * view members and their kinds; the make functions read those members and report a value that does
 * not convert as a FixtureError.
 */
#include "QuorvaneApp/Snap/BackpackSnapViews.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Backpack/AppPickerView.hpp"
#include "QuorvaneApp/Views/Backpack/BackpackSettingsView.hpp"
#include "QuorvaneApp/Views/Popover/PopoverView.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace qvn {

QWidget* makePopoverSnap(AppState& state, const nlohmann::json&) {
    return new PopoverView(state.session(), state.workload(), popoverPresets(), {});
}

std::map<std::string, FixtureKind> backpackSheetSnapKeys() { return {{"backpack", FixtureKind::object}}; }

QWidget* makeBackpackSheetSnap(AppState& state, const nlohmann::json& viewState) {
    std::optional<BackpackSettings> copy;
    if (const auto member = viewState.find("backpack"); member != viewState.end()) {
        // The declared kind only says that the member is an object; its contents can still fail to
        // convert, and the error then names the member.
        try {
            copy = member->get<BackpackSettings>();
        } catch (const std::exception& error) {
            throw FixtureError(std::string("\"view.backpack\": ") + error.what());
        }
    }
    return new BackpackSettingsView(state.session(), state.workload(), state.backpack(), {}, std::move(copy));
}

std::map<std::string, FixtureKind> appPickerSnapKeys() {
    return {{"alreadyAdded", FixtureKind::array}, {"query", FixtureKind::text}};
}

QWidget* makeAppPickerSnap(AppState& state, const nlohmann::json& viewState) {
    std::set<std::string> added;
    try {
        // An absent member gives an empty set, while an element that is not a text throws. An
        // identifier listed twice counts once.
        added = viewState.value("alreadyAdded", std::set<std::string>{});
    } catch (const nlohmann::json::exception& error) {
        throw FixtureError(std::string("\"view.alreadyAdded\": ") + error.what());
    }
    auto* picker = new AppPickerView(state.workload().runningApps().value(), std::move(added), {});
    picker->setQuery(QString::fromStdString(viewState.value("query", "")));
    return picker;
}

} // namespace qvn
