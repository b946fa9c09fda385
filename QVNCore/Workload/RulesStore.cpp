/*
 * Holds the per-app rules and brings running processes into line with them. set() and remove()
 * write the file first and then act on processes at once, while tick() compares the running apps
 * with the rules and runs only what differs from the last recorded mode. controlled_ remembers
 * which pids each ruled app had, so that they can be released later. Since ticks suspend, they
 * check after each wait that the store still exists, and an epoch counter tells them that a
 * restore has begun.
 */
#include "QVNCore/Workload/RulesStore.hpp"

#include "QVNCore/Support/ConfigFolder.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/SetAside.hpp"
#include "QVNCore/Support/Characters.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <utility>

namespace qvn {

int RulesState::activeCount() const {
    return static_cast<int>(std::count_if(rules.begin(), rules.end(), [](const Row& row) {
        return row.mode == RuleMode::eco || row.mode == RuleMode::automatic;
    }));
}

RulesStore::RulesStore(MainExecutor& executor, StateLocation rulesURL, StateLocation appliedURL,
                       std::shared_ptr<TaskpolicyRunning> runner, std::shared_ptr<const ProcessTreeReading> tree,
                       std::shared_ptr<const RunningAppListing> apps)
    : rulesURL_(std::move(rulesURL)),
      appliedURL_(std::move(appliedURL)),
      executor_(executor),
      runner_(std::move(runner)),
      tree_(std::move(tree)),
      apps_(std::move(apps)),
      changed_(executor) {
    try {
        // A file that cannot be understood leaves the store running with no rules; the reason is
        // kept for the first save, which sets the file aside.
        document_ = RulesDocument::read(rulesURL_);
    } catch (const JsonError& error) {
        unreadableRules_ = error.what();
    }
}

std::filesystem::path RulesStore::defaultRulesURL() {
    return configFolder() / "core-rules.json";
}

std::filesystem::path RulesStore::defaultAppliedURL() {
    return configFolder() / "core-applied.json";
}

// Only automatic depends on the front app. Other modes, and the absence of a rule, pass through
// unchanged.
std::optional<RuleMode> RulesStore::desiredMode(std::optional<RuleMode> ruleMode, bool isFront) {
    if (ruleMode != RuleMode::automatic) return ruleMode;
    return isFront ? RuleMode::full : RuleMode::eco;
}

RulesState RulesStore::state() const {
    RulesState state;
    for (const auto& [bundleId, rule] : document_.rules) {
        state.rules.push_back({bundleId, rule.name, rule.mode, rule.addedAt});
    }
    // Rules with equal dates stay in bundle identifier order, the order in which the map gave
    // them.
    std::stable_sort(state.rules.begin(), state.rules.end(),
                     [](const RulesState::Row& a, const RulesState::Row& b) { return a.addedAt < b.addedAt; });
    return state;
}

std::optional<AppRule> RulesStore::rule(const std::string& bundleId) const {
    const auto found = document_.rules.find(bundleId);
    if (found == document_.rules.end()) return std::nullopt;
    return found->second;
}

bool RulesStore::hasRule(const std::string& bundleId) const { return document_.rules.contains(bundleId); }

Task<RuleChangeResult> RulesStore::set(std::string bundleId, std::optional<std::string> name, RuleMode mode,
                                       std::optional<std::vector<pid_t>> pids) {
    if (bundleId.empty()) co_return RuleChangeResult::invalid();

    const auto existing = rule(bundleId);
    AppRule updated{mode, bundleId, 0};
    // The name comes from the caller, else from the rule being replaced, else it is the bundle
    // identifier.
    if (name) {
        updated.name = *name;
    } else if (existing) {
        updated.name = existing->name;
    }
    updated.addedAt = existing ? existing->addedAt : millisecondsSince1970(currentSecondsSince1970());
    // Saved before a process is touched, so a refused save leaves the running processes as they
    // were.
    if (!saveChanged([&](RulesDocument& document) { document.rules[bundleId] = updated; })) {
        co_return RuleChangeResult::invalid();
    }

    // Automatic starts as eco here, since this call does not know which app is in front; a tick
    // moves the front app to full.
    const RuleMode applied = isFullLike(mode) ? mode : RuleMode::eco;
    std::vector<pid_t> targets = pids.value_or(std::vector<pid_t>{});
    // An empty list from the caller is respected and not looked up; only an absent one is.
    if (!pids) targets = runningTreePids(bundleId);
    co_await applyPids(std::move(targets), applied, false);
    co_return RuleChangeResult::ok(mode);
}

Task<bool> RulesStore::remove(std::string bundleId, std::optional<std::vector<pid_t>> pids) {
    if (!hasRule(bundleId)) co_return true;
    if (!saveChanged([&](RulesDocument& document) { document.rules.erase(bundleId); })) co_return false;
    // Without pids nothing is run here. Those the store controls are released by the next tick,
    // which finds them in controlled_ without a rule.
    if (pids && !pids->empty()) co_await applyPids(*pids, RuleMode::full, false);
    co_return true;
}

Task<void> RulesStore::tick(std::optional<std::string> frontBundleId) {
    // One tick at a time: the flag is set before the first wait, so a call arriving while this one
    // is suspended returns here.
    if (ticking_ || !needsTick()) co_return;
    const auto alive = lifetime_.ref(*this);
    // Taken before the first wait, so a restore that begins during it shows as a changed number.
    const std::uint64_t epoch = restoreEpoch_;
    ticking_ = true;
    const bool settled = co_await untilSettled();
    // The store may have been destroyed during the wait; its members, ticking_ included, must not
    // be touched then.
    if (alive.expired()) co_return;
    if (!settled || epoch != restoreEpoch_) {
        ticking_ = false;
        co_return;
    }

    std::map<std::string, RuleMode> desired;
    const auto running = runningAppsById();
    for (const auto& [bundleId, app] : running) {
        const auto stored = rule(bundleId);
        // The dereference holds because a stored mode always resolves to one. With no front app
        // the comparison is false, so automatic means eco.
        if (stored) desired[bundleId] = *desiredMode(stored->mode, frontBundleId == bundleId);
    }

    std::vector<pid_t> released;
    for (const auto& [bundleId, entry] : controlled_) {
        // These apps have quit or lost their rule. Their former pids are returned to full below.
        if (!desired.contains(bundleId)) released.insert(released.end(), entry.pids.begin(), entry.pids.end());
    }

    std::vector<std::pair<pid_t, RuleMode>> runs;
    std::map<std::string, Controlled> next;
    for (const auto& [bundleId, mode] : desired) {
        // at() finds each app because the keys of `desired` were taken from `running`.
        const pid_t root = running.at(bundleId).pid;
        const auto treePids = tree_->descendants(root);
        const Controlled entry{{treePids.begin(), treePids.end()}, root, mode};
        next[bundleId] = entry;
        for (const pid_t pid : entry.pids) runs.emplace_back(pid, mode);
    }
    for (const pid_t pid : released) runs.emplace_back(pid, RuleMode::full);

    for (const auto& [pid, mode] : runs) {
        const bool goOn = co_await applyIfChanged(pid, mode, epoch);
        if (alive.expired()) co_return;
        if (!goOn) {
            // A restoreAll() began: what this tick applied stays recorded for it.
            saveApplied();
            ticking_ = false;
            co_return;
        }
    }

    // Has to come before the move below, which empties `next`. Dropping old pids also keeps a
    // later process with a reused number from being taken as already set.
    forgetUncontrolled(next);
    saveApplied();
    controlled_ = std::move(next);
    ticking_ = false;
}

bool RulesStore::needsTick() const {
    // Controlled pids alone are reason enough: after the last rule is removed, one more tick must
    // release them. A full or boost rule by itself does not call for ticks.
    if (!controlled_.empty()) return true;
    return std::any_of(document_.rules.begin(), document_.rules.end(), [](const auto& entry) {
        return entry.second.mode == RuleMode::eco || entry.second.mode == RuleMode::automatic;
    });
}

std::map<std::string, RunningApp> RulesStore::runningAppsById() const {
    std::map<std::string, RunningApp> byId;
    for (RunningApp& app : apps_->runningApps()) {
        const auto found = byId.find(app.bundleId);
        if (found == byId.end()) {
            // Of several running copies with one identifier the shortest bundle path wins, and the
            // first on a tie: "/Applications/A.app" (19 characters) beats
            // "/Applications/Old/A.app" (23).
            byId.emplace(app.bundleId, std::move(app));
        } else if (characterCount(app.bundlePath) < characterCount(found->second.bundlePath)) {
            found->second = std::move(app);
        }
    }
    return byId;
}

// Covers every running copy of the app, unlike runningAppsById(), which keeps one per identifier.
std::vector<pid_t> RulesStore::runningTreePids(const std::string& bundleId) const {
    std::vector<pid_t> pids;
    for (const RunningApp& app : apps_->runningApps()) {
        if (app.bundleId != bundleId) continue;
        const auto tree = tree_->descendants(app.pid);
        pids.insert(pids.end(), tree.begin(), tree.end());
    }
    return pids;
}

// A failed run records nothing, so the pid is tried again on the next tick.
// False once a restoreAll() has begun since `epoch`: the tick applies no more.
Task<bool> RulesStore::applyIfChanged(pid_t pid, RuleMode mode, std::uint64_t epoch) {
    const auto recorded = lastApplied_.find(pid);
    if (recorded != lastApplied_.end() && recorded->second == mode) co_return true;
    const auto alive = lifetime_.ref(*this);
    const bool applied = co_await run(mode, pid);
    if (alive.expired()) co_return false;
    // Recorded even if a restore began during the run, because the mode did take effect.
    if (applied) lastApplied_[pid] = mode;
    co_return epoch == restoreEpoch_;
}

// Forgetting restores nothing: a helper that left a ruled tree while staying
// alive keeps whatever mode it has.
void RulesStore::forgetUncontrolled(const std::map<std::string, Controlled>& next) {
    std::erase_if(lastApplied_, [&](const auto& entry) {
        const pid_t pid = entry.first;
        // Pinned pids keep their record although no ruled tree holds them.
        if (pinned_.contains(pid) || backpackPinned_.contains(pid)) return false;
        return std::none_of(next.begin(), next.end(),
                            [pid](const auto& controlled) { return controlled.second.pids.contains(pid); });
    });
}

// Changes a copy and keeps it only once the file holds it: a change the disk
// refused would otherwise be enforced until quit and reach the file with the
// next change of any other rule.
bool RulesStore::saveChanged(const std::function<void(RulesDocument&)>& change) {
    RulesDocument changed = document_;
    change(changed);
    try {
        saveRules(changed);
    } catch (const std::exception& error) {
        // A later success clears saveFailure_ but leaves lastError_ standing.
        lastError_ = error.what();
        saveFailure_ = error.what();
        return false;
    }
    document_ = std::move(changed);
    saveFailure_.reset();
    return true;
}

// A rules file that was there but unreadable at start is kept aside before
// the first save replaces it; its rules are not in memory.
void RulesStore::saveRules(const RulesDocument& document) {
    if (unreadableRules_) {
        // The exchange clears the note in the same step, so later saves do not set aside the file
        // this store wrote itself.
        setAsideUnreadable(rulesURL_, "rules", *std::exchange(unreadableRules_, std::nullopt));
    }
    document.save(rulesURL_);
}

} // namespace qvn
