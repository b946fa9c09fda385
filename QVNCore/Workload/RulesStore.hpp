#pragma once
// The per-app scheduling rules and their enforcement: every running instance
// of a ruled app, with all its descendants, is kept in the rule's mode, and
// the trees of apps that leave control go back to full. Every pid this store
// holds at eco is listed in "core-applied.json" so that a later start can
// return it to full after a crash.
//
// All state belongs to the main thread. The asynchronous operations suspend
// while taskpolicy runs, and other operations of the store may run then.

#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Workload/RuleMode.hpp"
#include "QVNCore/Workload/RulesDocument.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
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

    // Reads the rules file; changes no process. The three readers must
    // outlive the store.
    RulesStore(std::filesystem::path rulesURL, std::filesystem::path appliedURL, TaskpolicyRunning& runner,
               const ProcessTreeReading& tree, const RunningAppListing& apps);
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
    // eco; the next tick puts a frontmost app back to full.
    Task<RuleChangeResult> set(std::string bundleId, std::optional<std::string> name, RuleMode mode,
                               std::optional<std::vector<pid_t>> pids);
    // False only when the rules file could not be written; the rule stays
    // removed in memory either way. Without pids the trees go back to full
    // on the next tick.
    Task<bool> remove(std::string bundleId, std::optional<std::vector<pid_t>> pids);
    // Brings every running ruled app to its desired mode and the trees that
    // left control back to full. A tick that starts while one runs does
    // nothing.
    Task<void> tick(std::optional<std::string> frontBundleId);

    // Puts each pid (once, never this program or its parent) into `mode`;
    // `keep` pins the pid so that it stays in the bookkeeping outside every
    // ruled tree. Returns how many were changed.
    Task<int> applyPids(std::vector<pid_t> pids, RuleMode mode, bool keep);

    const std::filesystem::path& rulesURL() const { return rulesURL_; }
    const std::filesystem::path& appliedURL() const { return appliedURL_; }
    const RulesDocument& document() const { return document_; }
    const std::map<std::string, Controlled>& controlled() const { return controlled_; }
    const std::map<pid_t, RuleMode>& lastApplied() const { return lastApplied_; }
    const std::set<pid_t>& pinned() const { return pinned_; }
    const std::optional<std::string>& lastError() const { return lastError_; }

private:
    bool needsTick() const;
    std::map<std::string, RunningApp> runningAppsById() const;
    std::vector<pid_t> runningTreePids(const std::string& bundleId) const;
    Task<void> applyIfChanged(pid_t pid, RuleMode mode);
    void forgetUncontrolled(const std::map<std::string, Controlled>& next);
    void saveApplied();

    std::filesystem::path rulesURL_;
    std::filesystem::path appliedURL_;
    RulesDocument document_;
    std::map<std::string, Controlled> controlled_;
    std::map<pid_t, RuleMode> lastApplied_;
    std::set<pid_t> pinned_;
    std::set<pid_t> backpackPinned_;
    std::optional<std::string> lastError_;
    TaskpolicyRunning& runner_;
    const ProcessTreeReading& tree_;
    const RunningAppListing& apps_;
    bool ticking_ = false;
    std::optional<std::string> lastSavedApplied_;
};

} // namespace qvn
