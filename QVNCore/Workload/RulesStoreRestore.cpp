// Giving pids back to full: those the previous run left at eco (read from
// "core-applied.json" at start) and, on quit, everything the store holds.

#include "QVNCore/Workload/RulesStore.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/SetAside.hpp"
#include "QVNCore/Support/StateFile.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>
#include <system_error>

namespace qvn {
namespace {

// A decimal pid with an optional sign and nothing else.
std::optional<pid_t> parsePid(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    pid_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

// The pids the file lists at eco, or nothing when it cannot be read or is
// not an object of strings (such a file is kept).
std::optional<std::vector<pid_t>> stalePids(const StateLocation& location) {
    const std::optional<std::string> bytes = readStoreFile(location, "list of applied modes");
    if (!bytes) return std::nullopt;
    nlohmann::json json;
    try {
        json = parseJson(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    std::vector<pid_t> pids;
    for (const auto& [name, value] : json.items()) {
        if (!value.is_string()) return std::nullopt;
        if (value.get<std::string>() != "eco") continue;
        const auto pid = parsePid(name);
        if (pid && *pid > 1 && *pid != ::getpid() && *pid != ::getppid()) pids.push_back(*pid);
    }
    return pids;
}

} // namespace

// False when the store went away while waiting.
Task<bool> RulesStore::untilSettled() {
    const auto alive = lifetime_.ref(*this);
    while (staleRestoring_ || pendingRestoreAlls_ > 0) {
        co_await changed_.wait();
        if (alive.expired()) co_return false;
    }
    co_return true;
}

Task<void> RulesStore::restoreAll() {
    const auto alive = lifetime_.ref(*this);
    ++restoreEpoch_;
    ++pendingRestoreAlls_;
    // Runs under way land first, so whatever they demote is collected below.
    while (staleRestoring_ || restoringAll_ || runsUnderWay_ > 0) {
        co_await changed_.wait();
        if (alive.expired()) co_return;
    }
    restoringAll_ = true;

    std::set<pid_t> pids = pinned_.pids();
    pids.merge(backpackPinned_.pids());
    for (const auto& entry : lastApplied_) pids.insert(entry.first);
    for (const auto& entry : controlled_) pids.insert(entry.second.pids.begin(), entry.second.pids.end());
    for (const pid_t pid : pids) {
        co_await run(RuleMode::full, pid);
        if (alive.expired()) co_return;
    }

    controlled_.clear();
    lastApplied_.clear();
    pinned_.clear();
    backpackPinned_.clear();
    saveApplied();
    restoringAll_ = false;
    --pendingRestoreAlls_;
    changed_.wakeAll();
}

void RulesStore::restoreStaleInBackground() {
    if (staleRestoring_) return;
    staleRestoring_ = true;
    spawn(executor_, runStaleRestore(lifetime_.ref(*this)));
}

Task<void> RulesStore::awaitStaleRestore() {
    const auto alive = lifetime_.ref(*this);
    while (staleRestoring_) {
        co_await changed_.wait();
        if (alive.expired()) co_return;
    }
}

// `alive` is taken when the task is made: the store may be gone before the
// executor starts it.
Task<void> RulesStore::runStaleRestore(LifetimeRef<RulesStore> alive) {
    if (alive.expired()) co_return;
    co_await restoreStale();
    if (alive.expired()) co_return;
    staleRestoring_ = false;
    changed_.wakeAll();
}

// Stale pids get full whatever process has them now: full only takes a
// process out of the background band. Nothing is recorded.
Task<void> RulesStore::restoreStale() {
    const auto alive = lifetime_.ref(*this);
    const auto pids = stalePids(appliedURL_);
    if (!pids) co_return;
    for (const pid_t pid : *pids) {
        co_await run(RuleMode::full, pid);
        if (alive.expired()) co_return;
    }
    removeStateFile(appliedURL_);
}

} // namespace qvn
