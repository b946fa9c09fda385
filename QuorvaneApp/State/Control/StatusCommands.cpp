#include "QuorvaneApp/State/Control/StatusCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QuorvaneApp/State/Control/ControlResults.hpp"
#include "QuorvaneApp/State/Control/LiveState.hpp"
#include "QuorvaneApp/State/NuclearMode.hpp"
#include "QuorvaneApp/State/RestoreSleepOutcome.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

Task<json> openTab(std::weak_ptr<AppState> weak, json args) {
    const std::string name = requireString(controlArgument(args, "tab"), "tab");
    const auto tab = requestedTabNamed(lowercased(name));
    if (!tab) throw ControlFailure("bad_request", "Unknown tab: " + name);
    const auto state = live(weak);
    state->dashboard().requestTab(*tab);
    state->context().shell().openDashboard();
    co_return json{{"tab", toString(*tab)}};
}

// How long app.reopen waits by default for the window manager, and at most:
// the asker waits for the reply, and a start gives up on a silent app.
constexpr std::chrono::milliseconds kReopenWait{3000};
constexpr std::chrono::milliseconds kLongestReopenWait{10000};

std::chrono::milliseconds reopenWait(const json& args) {
    const json& value = controlArgument(args, "within_ms");
    if (value.is_null()) return kReopenWait;
    const std::chrono::milliseconds asked(requireInt(value, "within_ms"));
    return std::clamp(asked, std::chrono::milliseconds(0), kLongestReopenWait);
}

// What a start of the app beside this one asks, as the Dock's reopen does:
// the dashboard shown and activated on the tab it shows. `shown` tells what
// the window manager made of it, within `within_ms`, so that the start can
// tell its user the truth. The reply is a few bytes whatever the state, so
// that an app with a large status still answers it in time.
Task<json> reopen(std::weak_ptr<AppState> weak, json args) {
    const std::chrono::milliseconds within = reopenWait(args);
    Task<bool> brought = live(weak)->context().shell().bringDashboardForward(within);
    const bool shown = co_await std::move(brought);
    co_return json{{"shown", shown}};
}

// keep_display_awake counts only as a Boolean or the number 0 or 1; any
// other value leaves the setting alone.
std::optional<bool> keepDisplayAwakeArgument(const json& args) {
    const json& value = controlArgument(args, "keep_display_awake");
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number() && (value == 0 || value == 1)) return value == 1;
    return std::nullopt;
}

// Sets keep_display_awake first, so the new session's display assertion
// follows it, then starts; seconds 0 is a session without end.
Task<void> beginSession(SessionControl& session, std::int64_t seconds, std::optional<bool> keepDisplayAwake) {
    if (keepDisplayAwake) session.setKeepDisplayAwake(*keepDisplayAwake);
    return seconds > 0 ? session.start(seconds) : session.startForever();
}

// The error banner the start raised, as the reply's `warning`; null when it
// raised none. Each banner is a new value, so one shown before the start is
// never taken for the start's own.
json startWarning(const std::optional<Banner>& before, const std::optional<Banner>& after) {
    if (!after || after == before || after->tone != Tone::error) return nullptr;
    return after->text;
}

// A failed save leaves the change in memory only: the reply says so, as a
// bridge would otherwise believe it kept across a restart.
json orSaveWarning(json warning, const SessionControl& session) {
    return warning.is_null() ? saveWarningObject(session) : warning;
}

// The actions below are started from a state held only for the call; the
// state is taken again after each wait. A start that fails answers ok:true
// all the same (callers read the status shape) and says why in `warning`.
Task<json> startSession(std::weak_ptr<AppState> weak, json args) {
    const std::int64_t seconds = args.contains("seconds") ? requireInt(args["seconds"], "seconds") : 0;
    if (seconds < 0) throw ControlFailure("bad_request", "seconds must be >= 0.");
    const std::optional<Banner> bannerBefore = live(weak)->context().banner().value();
    Task<void> starting = beginSession(live(weak)->session(), seconds, keepDisplayAwakeArgument(args));
    co_await std::move(starting);
    const auto state = live(weak);
    const SessionControl& session = state->session();
    co_return json{{"session", sessionObject(session)},
                   {"config", configurationObject(session.config().value())},
                   {"warning", orSaveWarning(startWarning(bannerBefore, state->context().banner().value()), session)}};
}

// The session ends even when the helper could not give sleep back; the
// reply says so in `warning`, since a bridge would otherwise believe the
// Mac may sleep again.
Task<json> stopSession(std::weak_ptr<AppState> weak) {
    Task<RestoreSleepOutcome> restoring = live(weak)->session().restoreSleep();
    const RestoreSleepOutcome outcome = co_await std::move(restoring);
    json status = statusObject(*live(weak));
    status["warning"] = orSaveWarning(
        outcome.kind == RestoreSleepOutcome::Kind::failed ? json(outcome.message) : json(nullptr),
        live(weak)->session());
    co_return status;
}

Task<json> installHelper(std::weak_ptr<AppState> weak) {
    Task<bool> installing = live(weak)->session().installHelper();
    const bool installed = co_await std::move(installing);
    co_return json{{"ok", installed}, {"helper", helperObject(live(weak)->session())}};
}

// Only a string equal to the mode confirms: a bridge has to name what it
// asks for. Nuclear runs after the reply, which is all it will see of it;
// a failure later shows as the banner.
Task<json> runNuclear(std::weak_ptr<AppState> weak, json args) {
    const std::string mode = requireString(controlArgument(args, "mode"), "mode");
    const std::optional<NuclearMode> parsed = parseEnum<NuclearMode>(mode);
    if (!parsed) throw ControlFailure("bad_request", "mode must be shutdown or restart.");
    const json& confirm = controlArgument(args, "confirm");
    if (!confirm.is_string() || confirm.get_ref<const std::string&>() != mode) {
        throw ControlFailure("confirmation", "Pass confirm=\"" + mode + "\" to run Nuclear.");
    }
    const auto state = live(weak);
    spawn(state->context().executor(), state->nuclear().runNuclear(*parsed));
    co_return json{{"started", true}, {"mode", mode}};
}

Task<json> status(std::weak_ptr<AppState> weak) { co_return statusObject(*live(weak)); }

Task<json> configuration(std::weak_ptr<AppState> weak) { co_return configurationObject(live(weak)->session().config().value()); }

Task<json> helperStatus(std::weak_ptr<AppState> weak) { co_return helperObject(live(weak)->session()); }

} // namespace

// The coroutines take their arguments by value: a Task starts only when
// awaited, after the call that made it has returned.
ControlCommandTable statusCommands(const std::weak_ptr<AppState>& state) {
    return {
        {"status", [state](const json&) { return status(state); }},
        {"config.get", [state](const json&) { return configuration(state); }},
        {"session.start", [state](const json& args) { return startSession(state, args); }},
        {"session.stop", [state](const json&) { return stopSession(state); }},
        {"helper.status", [state](const json&) { return helperStatus(state); }},
        {"helper.install", [state](const json&) { return installHelper(state); }},
        {"nuclear.run", [state](const json& args) { return runNuclear(state, args); }},
        {"ui.open", [state](const json& args) { return openTab(state, args); }},
        {"app.reopen", [state](const json& args) { return reopen(state, args); }},
    };
}

} // namespace qvn
