/*
 * Implements the Focus commands as coroutines that check their JSON arguments, act on the Focus
 * controller and answer with its current status. Wrong arguments end a command with a
 * ControlFailure before a setting is changed. Commands that scan installed apps let go of the
 * state during the wait and look it up again afterwards, so nothing read from it before the scan
 * is reused. Two replies differ in shape: the app list is an array, and the vault restore puts a
 * flag beside the status.
 */
#include "QuorvaneApp/State/Control/FocusCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QuorvaneApp/State/Control/ControlResults.hpp"
#include "QuorvaneApp/State/Control/LiveState.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

// 24 hours. The error text spells the bound out, so the two have to change together.
constexpr std::int64_t kMaxSessionMinutes = 1440;
constexpr std::int64_t kMaxGraceMinutes = 60;

// The controller's own snapshot: the state's copy would not show the change yet.
json focusReply(const AppState& state) {
    return focusStatusObject(state.focusControl().focus().snapshot.value());
}

// The reference points into the state, so the caller has to keep its shared pointer for as long as
// it uses the controller.
FocusController& focusController(const std::shared_ptr<AppState>& state) { return state->focusControl().focus(); }

Task<json> focusStatusCommand(std::weak_ptr<AppState> weak) { co_return focusReply(*live(weak)); }

Task<json> focusApps(std::weak_ptr<AppState> weak) {
    // The task is made in a statement of its own, so the temporary shared pointer from live is
    // gone before the wait begins; awaiting it in the same expression would keep the state alive
    // throughout.
    Task<void> refreshing = live(weak)->focusControl().refreshFocusApps(true);
    co_await std::move(refreshing);
    const auto state = live(weak);
    const FocusControl& focus = state->focusControl();
    json list = json::array();
    for (const InstalledApp& app : focus.installedFocusApps().value()) {
        list.push_back(focusAppObject(app, focus.focusVaultEligibility().value()));
    }
    co_return list;
}

Task<json> startFocus(std::weak_ptr<AppState> weak, json args) {
    std::optional<std::int64_t> minutes;
    // Without the key, minutes stays empty and startSession is told that no length was given. A
    // key that is present but null is not treated as missing; it goes to requireInt.
    if (args.contains("minutes")) {
        minutes = requireInt(args["minutes"], "minutes");
        if (*minutes < 1 || *minutes > kMaxSessionMinutes) {
            throw ControlFailure("bad_request", "minutes must be 1–1440.");
        }
    }
    // No wait follows, so the state is held from the change through the reply that shows it.
    const auto state = live(weak);
    focusController(state).startSession(minutes);
    co_return focusReply(*state);
}

Task<json> stopFocus(std::weak_ptr<AppState> weak) {
    const auto state = live(weak);
    focusController(state).stopSession();
    co_return focusReply(*state);
}

Task<json> setFocusChallenge(std::weak_ptr<AppState> weak, json args) {
    const auto challenge = parseEnum<FocusChallenge>(requireString(controlArgument(args, "challenge"), "challenge"));
    if (!challenge) throw ControlFailure("bad_request", "challenge must be math, wait or type.");
    const auto state = live(weak);
    focusController(state).setChallenge(*challenge);
    co_return focusReply(*state);
}

Task<json> setFocusGrace(std::weak_ptr<AppState> weak, json args) {
    const std::int64_t minutes = requireInt(controlArgument(args, "minutes"), "minutes");
    if (minutes < 1 || minutes > kMaxGraceMinutes) throw ControlFailure("bad_request", "minutes must be 1–60.");
    const auto state = live(weak);
    // The controller counts in seconds: the allowed 1 to 60 minutes become 60 to 3600.
    focusController(state).setGraceSeconds(minutes * 60);
    co_return focusReply(*state);
}

// hide, HIDE and Hide name the same mode; " hide" and "Hidden" none.
FocusAppMode requireFocusMode(const json& args) {
    const auto mode = parseEnum<FocusAppMode>(capitalized(requireString(controlArgument(args, "mode"), "mode")));
    if (!mode) throw ControlFailure("bad_request", "mode must be Off, Hide, Block or Vault.");
    return *mode;
}

// What the Focus controller is told about the app: the caller's name and
// path when given as strings, else the installed app's, else the running
// app's, else the bundle id and no path.
struct FocusTarget {
    std::string name;
    std::string path;
};

// Returns the first match as a pointer into the given vector, or null. It is good for as long as
// that vector isn't changed, which is why focusTarget copies the strings out before it returns.
template <class App>
const App* firstWithBundleId(const std::vector<App>& apps, const std::string& bundleId) {
    const auto found = std::find_if(apps.begin(), apps.end(), [&](const App& app) { return app.bundleId == bundleId; });
    return found == apps.end() ? nullptr : &*found;
}

FocusTarget focusTarget(const AppState& state, const std::string& bundleId, const json& args) {
    const InstalledApp* installed = firstWithBundleId(state.focusControl().installedFocusApps().value(), bundleId);
    const RunningApp* running = firstWithBundleId(state.workload().runningApps().value(), bundleId);
    // A later assignment wins over an earlier one. With a running app "A", an installed one "B"
    // and the argument name "C", the result is the name "C" with the installed path. An empty
    // string counts as given too: path "" replaces a known path and makes Vault answer not_found.
    FocusTarget target{bundleId, ""};
    if (running) target = {running->name, running->bundlePath};
    if (installed) target = {installed->name, installed->path};
    const json& name = controlArgument(args, "name");
    const json& path = controlArgument(args, "path");
    if (name.is_string()) target.name = name.get<std::string>();
    if (path.is_string()) target.path = path.get<std::string>();
    return target;
}

// Vault is confirmed before the installed apps are scanned; the scan runs
// for every mode, so the path comes from the folders as they are now.
Task<json> setFocusAppMode(std::weak_ptr<AppState> weak, json args) {
    const std::string bundleId = requireString(controlArgument(args, "bundle_id"), "bundle_id");
    const FocusAppMode mode = requireFocusMode(args);
    if (mode == FocusAppMode::vault && !isConfirmed(args)) {
        throw ControlFailure("confirmation", "Vault needs confirm=true.");
    }
    Task<void> refreshing = live(weak)->focusControl().refreshFocusApps(true);
    co_await std::move(refreshing);
    const FocusTarget target = focusTarget(*live(weak), bundleId, args);
    // Checked after the scan, because the installed list may supply a path the caller left out.
    if (mode == FocusAppMode::vault && target.path.empty()) {
        throw ControlFailure("not_found", "Vault needs an installed app path; pass path or refresh focus.apps.");
    }
    Task<void> setting = live(weak)->focusControl().setFocusMode(bundleId, target.name, target.path, mode);
    co_await std::move(setting);
    co_return focusReply(*live(weak));
}

// challenge_shown says whether this app's restore challenge is open after
// the request: an app outside the vault, another open challenge and a busy
// controller present none, and a bridge would wait for it in vain.
Task<json> restoreFromVault(std::weak_ptr<AppState> weak, json args) {
    const std::string bundleId = requireString(controlArgument(args, "bundle_id"), "bundle_id");
    const auto state = live(weak);
    FocusController& focus = focusController(state);
    // The request comes first and the open challenge is compared afterwards. If another app's
    // challenge is open, its key differs from this app's and the flag is false, while the command
    // still replies normally.
    focus.requestRestore(bundleId);
    const bool shown = focus.challenge->openKey() == FocusController::restoreKey(bundleId);
    co_return json{{"challenge_shown", shown}, {"focus", focusReply(*state)}};
}

} // namespace

ControlCommandTable focusCommands(const std::weak_ptr<AppState>& state) {
    return {
        {"focus.status", [state](const json&) { return focusStatusCommand(state); }},
        {"focus.apps", [state](const json&) { return focusApps(state); }},
        {"focus.start", [state](const json& args) { return startFocus(state, args); }},
        {"focus.stop", [state](const json&) { return stopFocus(state); }},
        {"focus.set_challenge", [state](const json& args) { return setFocusChallenge(state, args); }},
        {"focus.set_grace", [state](const json& args) { return setFocusGrace(state, args); }},
        {"focus.set_app_mode", [state](const json& args) { return setFocusAppMode(state, args); }},
        {"focus.restore", [state](const json& args) { return restoreFromVault(state, args); }},
    };
}

} // namespace qvn
