#include "QuorvaneApp/State/StatusCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/ControlFailure.hpp"
#include "QuorvaneApp/State/ControlResults.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <stdexcept>
#include <string>

namespace qvn {
namespace {

using nlohmann::json;

// The tab names ui.open takes, lower-cased.
std::optional<DashboardTab> requestedTabNamed(std::string_view lowered) {
    if (lowered == "blockers") return DashboardTab::blockers;
    for (const DashboardTab tab : allCases<DashboardTab>()) {
        if (lowercased(toString(tab)) == lowered) return tab;
    }
    return std::nullopt;
}

// Handlers hold the state weakly, like everything else it hands out; it
// lives as long as the process, so a missing state means the quit is under
// way.
std::shared_ptr<AppState> live(const std::weak_ptr<AppState>& state) {
    auto strong = state.lock();
    if (!strong) throw std::runtime_error("The application is quitting.");
    return strong;
}

Task<json> openTab(std::weak_ptr<AppState> weak, json args) {
    const std::string name = requireString(controlArgument(args, "tab"), "tab");
    const auto tab = requestedTabNamed(lowercased(name));
    if (!tab) throw ControlFailure("bad_request", "Unknown tab: " + name);
    const auto state = live(weak);
    state->requestedTab.set(*tab);
    state->tabRequestNonce.set(state->tabRequestNonce.value() + 1);
    if (state->openDashboardAction) state->openDashboardAction();
    co_return json{{"tab", toString(*tab)}};
}

Task<json> status(std::weak_ptr<AppState> weak) { co_return statusObject(*live(weak)); }

Task<json> configuration(std::weak_ptr<AppState> weak) { co_return configurationObject(live(weak)->config.value()); }

Task<json> helperStatus(std::weak_ptr<AppState> weak) { co_return helperObject(*live(weak)); }

} // namespace

// The coroutines take their arguments by value: a Task starts only when
// awaited, after the call that made it has returned.
ControlCommandTable statusCommands(const std::weak_ptr<AppState>& state) {
    return {
        {"status", [state](const json&) { return status(state); }},
        {"config.get", [state](const json&) { return configuration(state); }},
        {"helper.status", [state](const json&) { return helperStatus(state); }},
        {"ui.open", [state](const json& args) { return openTab(state, args); }},
    };
}

} // namespace qvn
