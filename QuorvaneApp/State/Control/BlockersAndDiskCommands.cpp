#include "QuorvaneApp/State/Control/BlockersAndDiskCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/BlockerAction.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QuorvaneApp/State/Control/LiveState.hpp"
#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Services/DiskCleanup.hpp"
#include "platform/HomeFolder.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

constexpr const char* kPurgedText = "Disk buffer cache purged; app memory is untouched.";

json diskItemObject(const CleanupItem& item) {
    return {{"id", item.id},
            {"name", item.name},
            {"path", item.path},
            {"kb", item.kb},
            {"size", DiskCleanup::format(item.kb)},
            {"cleanable", item.cleanable}};
}

json diskItemsNow(const AppState& state) {
    json items = json::array();
    for (const CleanupItem& item : state.blockers().diskItems().value()) items.push_back(diskItemObject(item));
    return items;
}

// `action` is worked out afresh from the holder's executable and the
// workspace as they are now.
json blockerObject(const SleepAssertion& assertion) {
    return {{"pid", assertion.pid},
            {"name", assertion.name},
            {"kind", assertion.kind},
            {"held", assertion.held},
            {"reason", assertion.reason},
            {"action", toString(blockerAction(assertion))}};
}

json blockersNow(const AppState& state) {
    json blockers = json::array();
    for (const SleepAssertion& assertion : state.blockers().assertions().value()) {
        blockers.push_back(blockerObject(assertion));
    }
    return blockers;
}

void requireConfirmed(const json& args, const std::string& command) {
    if (!isConfirmed(args)) throw ControlFailure("confirmation", command + " needs confirm=true.");
}

// The coroutines take their arguments by value: a Task starts only when
// awaited, after the call that made it has returned. Each takes the state
// again after every wait.
Task<json> diskScan(std::weak_ptr<AppState> weak) {
    Task<void> scanning = live(weak)->blockers().scanDisk();
    co_await std::move(scanning);
    co_return diskItemsNow(*live(weak));
}

// The removal blocks on du and the file system, so it runs off the main
// thread. A scan already running is not waited for: the items are then as
// that scan leaves them.
Task<json> diskDelete(std::weak_ptr<AppState> weak, json args) {
    requireConfirmed(args, "disk.delete");
    const std::string id = requireString(controlArgument(args, "id"), "id");
    auto remove = [id, home = platform::homeFolder()] { return DiskCleanup::deleteItem(id, home); };
    MainExecutor& executor = live(weak)->context().executor();
    std::int64_t freed = 0;
    std::optional<std::string> failure;
    try {
        freed = co_await offMain(executor, std::move(remove));
    } catch (const CleanupError& error) {
        failure = error.what();
    }
    if (failure) throw ControlFailure("delete_failed", *failure);
    Task<void> scanning = live(weak)->blockers().scanDisk();
    co_await std::move(scanning);
    co_return json{{"freed_kb", freed}, {"items", diskItemsNow(*live(weak))}};
}

// Waits for the administrator prompt, however long the user takes.
Task<json> diskPurge(std::weak_ptr<AppState> weak, json args) {
    requireConfirmed(args, "disk.purge");
    Task<PurgeResult> purging = DiskCleanup::purgeCaches(live(weak)->context().executor());
    const PurgeResult result = co_await std::move(purging);
    if (const auto* failure = std::get_if<CleanupError>(&result)) throw ControlFailure("purge_failed", failure->what());
    co_return json{{"ok", true}, {"message", kPurgedText}};
}

Task<json> blockersList(std::weak_ptr<AppState> weak) {
    Task<void> reading = live(weak)->blockers().refreshAssertions();
    co_await std::move(reading);
    co_return blockersNow(*live(weak));
}

// The pid is compared in 64 bits: one beyond 32 bits matches no assertion,
// where cutting it down could name another process. The kind must match
// exactly.
std::optional<SleepAssertion> assertionMatching(const AppState& state, std::int64_t pid, const std::string& kind) {
    const auto& listed = state.blockers().assertions().value();
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const SleepAssertion& entry) {
        return static_cast<std::int64_t>(entry.pid) == pid && entry.kind == kind;
    });
    if (found == listed.end()) return std::nullopt;
    return *found;
}

// A holder the app leaves alone answers ok and stays in the list; one slow
// to quit is still listed too.
Task<json> blockersStop(std::weak_ptr<AppState> weak, json args) {
    requireConfirmed(args, "blockers.stop");
    const std::int64_t pid = requireInt(controlArgument(args, "pid"), "pid");
    const std::string kind = requireString(controlArgument(args, "kind"), "kind");
    Task<void> reading = live(weak)->blockers().refreshAssertions();
    co_await std::move(reading);
    const std::optional<SleepAssertion> blocker = assertionMatching(*live(weak), pid, kind);
    if (!blocker) throw ControlFailure("not_found", "That assertion is gone.");
    Task<void> ending = live(weak)->blockers().endBlocker(*blocker);
    co_await std::move(ending);
    co_return json{{"blockers", blockersNow(*live(weak))}};
}

} // namespace

ControlCommandTable blockersAndDiskCommands(const std::weak_ptr<AppState>& state) {
    return {
        {"disk.scan", [state](const json&) { return diskScan(state); }},
        {"disk.delete", [state](const json& args) { return diskDelete(state, args); }},
        {"disk.purge", [state](const json& args) { return diskPurge(state, args); }},
        {"blockers.list", [state](const json&) { return blockersList(state); }},
        {"blockers.stop", [state](const json& args) { return blockersStop(state, args); }},
    };
}

} // namespace qvn
