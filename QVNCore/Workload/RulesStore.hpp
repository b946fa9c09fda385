#pragma once
// The per-app scheduling rules and their enforcement: every running instance
// of a ruled app, with all its descendants, is kept in the rule's mode, and
// the trees of apps that leave control go back to full. Every pid this store
// holds at eco is listed in "core-applied.json" so that a later start can
// return it to full after a crash.
//
// All state belongs to the main thread. The asynchronous operations suspend
// while taskpolicy runs, and other operations of the store may run then.
// After every suspension an operation checks that the store still exists and
// ends without acting once it is gone.
//
// Ordering between operations: the crash restoration of the previous run and
// restoreAll() go first. Ticks and applies wait for both; an operation that
// was already suspended when restoreAll() began applies nothing more, and
// restoreAll() waits for the taskpolicy runs under way, so every demotion
// that lands is still in the bookkeeping when it gives the pids back. A pid
// at eco is therefore always listed in "core-applied.json".

#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Async/WaitList.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Workload/PinSet.hpp"
#include "QVNCore/Workload/RuleMode.hpp"
#include "QVNCore/Workload/RulesDocument.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn {

struct RulesState {
    struct Row {
        std::string bundleId;
        std::string name;
        RuleMode mode = RuleMode::full;
        std::int64_t addedAt = 0;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rules; // ascending by addedAt

    // The rules that need the rules timer: those whose mode is eco or auto.
    int activeCount() const;

    bool operator==(const RulesState&) const = default;
};

// `ok` carries the mode the caller asked for; `invalid` means nothing valid
// was stored.
struct RuleChangeResult {
    enum class Kind { ok, invalid };
    Kind kind = Kind::invalid;
    std::optional<RuleMode> mode; // present exactly for ok

    static RuleChangeResult ok(RuleMode mode) { return {Kind::ok, mode}; }
    static RuleChangeResult invalid() { return {Kind::invalid, std::nullopt}; }
    bool operator==(const RuleChangeResult&) const = default;
};

class RulesStore {
public:
    // One running app's process tree under an applied mode.
    struct Controlled {
        std::set<pid_t> pids; // the main pid and its descendants, as last read
        pid_t root = 0;
        RuleMode mode = RuleMode::full; // never auto
        bool operator==(const Controlled&) const = default;
    };

    // Reads the rules file; changes no process. The app passes a
    // TaskpolicyRunner, a LibprocProcessTree and a WorkspaceAppListing.
    // `executor` runs the crash restoration and must outlive the store.
    RulesStore(MainExecutor& executor, StateLocation rulesURL, StateLocation appliedURL,
               std::shared_ptr<TaskpolicyRunning> runner, std::shared_ptr<const ProcessTreeReading> tree,
               std::shared_ptr<const RunningAppListing> apps);
    RulesStore(const RulesStore&) = delete;
    RulesStore& operator=(const RulesStore&) = delete;

    // "core-rules.json" and "core-applied.json" in the configuration folder.
    static std::filesystem::path defaultRulesURL();
    static std::filesystem::path defaultAppliedURL();

    // Auto is full in front and eco behind; every other mode is itself.
    static std::optional<RuleMode> desiredMode(std::optional<RuleMode> ruleMode, bool isFront);

    RulesState state() const;
    std::optional<AppRule> rule(const std::string& bundleId) const;
    bool hasRule(const std::string& bundleId) const;

    // Stores the rule and applies it at once to `pids`, or without them to
    // the trees of the app's running instances. An auto rule is applied as
    // eco; the next tick puts a frontmost app back to full. Invalid, with
    // nothing changed or applied, when the rules file could not be written.
    Task<RuleChangeResult> set(std::string bundleId, std::optional<std::string> name, RuleMode mode,
                               std::optional<std::vector<pid_t>> pids);
    // False only when the rules file could not be written; the rule then
    // stays, in memory as in the file. Without pids the trees go back to
    // full on the next tick.
    Task<bool> remove(std::string bundleId, std::optional<std::vector<pid_t>> pids);
    // Brings every running ruled app to its desired mode and the trees that
    // left control back to full. A tick that starts while one runs does
    // nothing.
    Task<void> tick(std::optional<std::string> frontBundleId);

    // Puts each pid (once, never this program or its parent) into `mode`;
    // `keep` pins the pid so that it stays in the bookkeeping outside every
    // ruled tree (the thermal guard's pins). Returns how many were changed.
    Task<int> applyPids(std::vector<pid_t> pids, RuleMode mode, bool keep);
    // The same, pinning each changed pid for Backpack Mode instead.
    Task<int> applyBackpackPids(std::vector<pid_t> pids, RuleMode mode);
    // Gives the pins of one caller full and drops them, failed runs too.
    // Pins renewed meanwhile stay. Neither waits for the crash restoration.
    Task<void> promotePinned();
    Task<void> promoteBackpackPinned();
    // Gives every pid the store knows full and empties the bookkeeping; the
    // rules stay stored.
    Task<void> restoreAll();
    // Starts giving the pids the previous run left at eco back to full and
    // returns at once; a second call while one runs does nothing.
    void restoreStaleInBackground();
    // Returns once no crash restoration runs.
    Task<void> awaitStaleRestore();

    const StateLocation& rulesURL() const { return rulesURL_; }
    const StateLocation& appliedURL() const { return appliedURL_; }
    const RulesDocument& document() const { return document_; }
    const std::map<std::string, Controlled>& controlled() const { return controlled_; }
    const std::map<pid_t, RuleMode>& lastApplied() const { return lastApplied_; }
    std::set<pid_t> pinned() const { return pinned_.pids(); }
    const std::optional<std::string>& lastError() const { return lastError_; }
    // Why the last write of the rules file failed; nothing once one worked.
    const std::optional<std::string>& saveFailure() const { return saveFailure_; }

private:
    enum class PinTarget { none, pinned, backpack };

    bool needsTick() const;
    std::map<std::string, RunningApp> runningAppsById() const;
    std::vector<pid_t> runningTreePids(const std::string& bundleId) const;
    Task<bool> applyIfChanged(pid_t pid, RuleMode mode, std::uint64_t epoch);
    void forgetUncontrolled(const std::map<std::string, Controlled>& next);
    bool saveChanged(const std::function<void(RulesDocument&)>& change);
    void saveRules(const RulesDocument& document);
    void saveApplied();

    Task<int> applyAndPin(std::vector<pid_t> pids, RuleMode mode, PinTarget target);
    void recordPin(pid_t pid, PinTarget target);
    Task<void> promote(PinSet RulesStore::*pins);
    Task<bool> run(RuleMode mode, pid_t pid);
    Task<bool> untilSettled();
    Task<void> runStaleRestore(LifetimeRef<RulesStore> alive);
    Task<void> restoreStale();

    StateLocation rulesURL_;
    StateLocation appliedURL_;
    RulesDocument document_;
    std::map<std::string, Controlled> controlled_;
    std::map<pid_t, RuleMode> lastApplied_;
    PinSet pinned_;
    PinSet backpackPinned_;
    std::optional<std::string> lastError_;
    std::optional<std::string> saveFailure_;
    MainExecutor& executor_;
    std::shared_ptr<TaskpolicyRunning> runner_;
    std::shared_ptr<const ProcessTreeReading> tree_;
    std::shared_ptr<const RunningAppListing> apps_;
    bool ticking_ = false;
    std::optional<std::string> lastSavedApplied_;
    // Why the rules file that was there at start could not be read; it is
    // set aside before the first save replaces it.
    std::optional<std::string> unreadableRules_;

    bool staleRestoring_ = false;       // the crash restoration runs
    int pendingRestoreAlls_ = 0;        // restoreAll() calls not yet ended
    bool restoringAll_ = false;         // one of them is giving pids back
    std::uint64_t restoreEpoch_ = 0;    // counts restoreAll() calls
    int runsUnderWay_ = 0;              // taskpolicy runs awaited now
    WaitList changed_;                  // woken when any of the above drops
    Lifetime lifetime_;                 // last: the first to go
};

} // namespace qvn
