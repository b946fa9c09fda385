/*
 * Holds the agent rules, saves the lasting ones, and enforces them by running a policy on each
 * process of the steered sessions. Changing a rule updates memory or the file first and then runs
 * a tick, which goes from declarations and a session scan to wanted modes, then to process trees,
 * then to policy runs. The operations are coroutines over a weak reference: they lock it for a
 * short block, copy out what they need, and let go before they suspend. One flag admits a single
 * tick at a time, while a generation number tells a suspended tick that a restore has overtaken
 * it.
 */
#include "QVNCore/Agents/AgentRulesStore.hpp"

#include "QVNCore/Agents/AgentProjectPath.hpp"
#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Support/ConfigFolder.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/SetAside.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace qvn {
namespace {

// How a project or harness target is stored: the canonical folder, or the
// name in lower case.
std::string storedValue(const AgentRuleTarget& target) {
    // Storing and dropping a rule both go through here, so a harness rule set in capitals is found
    // again in lower case.
    return target.kind == AgentRuleTarget::Kind::project ? AgentProjectPath::canonical(target.value)
                                                         : lowercased(target.value);
}

// The set drops duplicates and fixes the ascending order in which a tick works through the
// processes.
std::set<pid_t> treeOf(const ProcessTreeReading& tree, pid_t root) {
    const auto pids = tree.descendants(root);
    return {pids.begin(), pids.end()};
}

} // namespace

AgentRulesStore::AgentRulesStore(MainExecutor& executor, Dependencies dependencies)
    : executor_(executor),
      rulesURL_(std::move(dependencies.rulesURL)),
      intentsURL_(std::move(dependencies.intentsURL)),
      reader_(std::move(dependencies.reader)),
      tree_(std::move(dependencies.tree)),
      runner_(std::move(dependencies.runner)),
      clock_(std::move(dependencies.clock)) {
    // An unusable file is only noted here; it stays in place until the first save has to replace
    // it.
    AgentRuleDocument::Loaded loaded = AgentRuleDocument::loadReporting(rulesURL_);
    document_ = std::move(loaded.document);
    rulesFileUnusable_ = loaded.unusable;
}

std::shared_ptr<AgentRulesStore> AgentRulesStore::create(MainExecutor& executor, Dependencies dependencies) {
    // The constructor is private, so std::make_shared could not reach it. Ownership by a
    // shared_ptr is also what makes weak_from_this() work in the operations.
    return std::shared_ptr<AgentRulesStore>(new AgentRulesStore(executor, std::move(dependencies)));
}

std::filesystem::path AgentRulesStore::defaultRulesURL() {
    return configFolder() / "agent-rules.json";
}

std::filesystem::path AgentRulesStore::defaultIntentsURL() {
    return configFolder() / "agent-intents.json";
}

// MARK: matching

std::optional<AgentRuleMatch> AgentRulesStore::match(const AgentSession& session) const {
    return AgentRuleMatching::match(session, sessionRules_, document_);
}

std::optional<AgentIntent> AgentRulesStore::declaration(const AgentSession& session) const {
    return AgentRuleMatching::declaration(session, intents_);
}

RuleMode AgentRulesStore::resolve(RuleMode mode, const AgentSession& session) const {
    return AgentRuleMatching::resolve(mode, session, frontmostBundle_);
}

AgentRulesState AgentRulesStore::state() const {
    AgentRulesState state;
    // Rows are matched against the rules as they stand now, but the sessions are those of the last
    // scan. A changed rule therefore shows here even before its tick has run.
    for (const AgentSession& session : sessions_) {
        state.sessions.push_back({session, match(session), declaration(session)});
    }
    state.rules = rules();
    return state;
}

std::vector<AgentRule> AgentRulesStore::rules() const {
    return AgentRuleMatching::sortedRules(sessionRules_, document_);
}

// MARK: rules

Task<RuleChangeResult> AgentRulesStore::set(AgentRuleTarget target, RuleMode mode) {
    return setRun(weak_from_this(), std::move(target), mode);
}

Task<bool> AgentRulesStore::remove(AgentRuleTarget target) { return removeRun(weak_from_this(), std::move(target)); }

Task<RuleChangeResult> AgentRulesStore::setRun(Weak weak, AgentRuleTarget target, RuleMode mode) {
    {
        // The block ends the strong reference before the wait below; held across it, the reference
        // would keep the store alive.
        const auto self = weak.lock();
        if (!self || !self->storeRule(target, mode)) co_return RuleChangeResult::invalid();
    }
    co_await tickAfterRunningOne(weak);
    co_return RuleChangeResult::ok(mode);
}

Task<bool> AgentRulesStore::removeRun(Weak weak, AgentRuleTarget target) {
    {
        const auto self = weak.lock();
        if (!self) co_return true;
        switch (self->dropRule(target)) {
        case Removal::nothingToLookAt: co_return true;
        case Removal::writeFailed: co_return false;
        case Removal::done: break;
        }
    }
    co_await tickAfterRunningOne(weak);
    co_return true;
}

bool AgentRulesStore::storeRule(const AgentRuleTarget& target, RuleMode mode) {
    if (target.kind == AgentRuleTarget::Kind::session) {
        if (target.value.empty()) return false;
        const auto existing = sessionRules_.find(target.value);
        // A rule that is set again keeps its first time and so its place in the sorted list: added
        // at 1000 and changed at 5000, it still says 1000.
        const std::int64_t addedAt = existing != sessionRules_.end() ? existing->second.addedAt : nowMilliseconds();
        sessionRules_[target.value] = AgentRule{"session", target.value, mode, addedAt};
        return true;
    }
    const std::string value = storedValue(target);
    const bool knownHarness = std::any_of(detectedHarnesses.begin(), detectedHarnesses.end(),
                                          [&](AgentHarness harness) { return toString(harness) == value; });
    // The harness check counts only for harness targets; a project needs no more than a non-empty
    // canonical folder.
    if (value.empty() || (target.kind == AgentRuleTarget::Kind::harness && !knownHarness)) return false;
    const std::string kind(toString(target.kind));
    const std::int64_t now = nowMilliseconds();
    return saveChanged([&](AgentRuleDocument& document) {
        const auto existing = std::find_if(document.rules.begin(), document.rules.end(), [&](const AgentRule& rule) {
            return rule.target == kind && rule.value == value;
        });
        if (existing != document.rules.end()) {
            // Changed in place, so the rule keeps its time and its position, and position decides
            // between project rules of equal length.
            existing->mode = mode;
        } else {
            document.rules.push_back({kind, value, mode, now});
        }
    });
}

AgentRulesStore::Removal AgentRulesStore::dropRule(const AgentRuleTarget& target) {
    if (target.kind == AgentRuleTarget::Kind::session) {
        // Without a rule in memory nothing has changed, and the caller skips the tick.
        return sessionRules_.erase(target.value) == 0 ? Removal::nothingToLookAt : Removal::done;
    }
    const std::string value = storedValue(target);
    if (value.empty()) return Removal::nothingToLookAt;
    const std::string kind(toString(target.kind));
    const auto matches = [&](const AgentRule& rule) { return rule.target == kind && rule.value == value; };
    // An absent rule counts as removed: the file is not written, but the caller still runs a tick.
    if (std::none_of(document_.rules.begin(), document_.rules.end(), matches)) return Removal::done;
    const bool saved = saveChanged([&](AgentRuleDocument& document) { std::erase_if(document.rules, matches); });
    return saved ? Removal::done : Removal::writeFailed;
}

bool AgentRulesStore::saveChanged(const std::function<void(AgentRuleDocument&)>& change) {
    // The change is made on a copy that replaces the document only after the save succeeded, so a
    // failed write leaves the rules in memory as they were.
    AgentRuleDocument changed = document_;
    change(changed);
    try {
        // Must come before the save, which would otherwise overwrite the content that is to be
        // kept.
        if (rulesFileUnusable_) setAsideUnusableFile();
        changed.save(rulesURL_);
    } catch (const std::exception& error) {
        lastError_ = std::string("agent-rules write failed: ") + error.what();
        return false;
    }
    document_ = std::move(changed);
    return true;
}

// A file that held no rules object may still be the user's work: it is kept
// under another name before the first save replaces it.
void AgentRulesStore::setAsideUnusableFile() {
    try {
        const auto kept = setAside(rulesURL_, "unreadable", secondsSince1970(clock_()));
        logLine("[QVN] kept the unreadable agent rules as " + kept.string());
    } catch (const std::system_error& error) {
        // A missing file leaves nothing to keep, so the save may go on. Any other error reaches
        // saveChanged, which gives up the save; the flag is then still set and the next save tries
        // again.
        if (error.code() != std::errc::no_such_file_or_directory) throw;
    }
    rulesFileUnusable_ = false;
}

std::int64_t AgentRulesStore::nowMilliseconds() const { return millisecondsSince1970(secondsSince1970(clock_())); }

// MARK: enforcement

Task<void> AgentRulesStore::tick() { return tickRun(weak_from_this()); }

Task<void> AgentRulesStore::restoreAll() { return restoreRun(weak_from_this()); }

std::map<std::string, AgentRulesStore::Desired> AgentRulesStore::desiredModes() const {
    std::map<std::string, Desired> desired;
    for (const AgentSession& session : sessions_) {
        const auto matched = match(session);
        // The declaration is looked up only when no rule matched, so a rule always outranks it.
        const auto declared = matched ? std::nullopt : declaration(session);
        // A session left out here is what the tick later sees as having left control.
        if (!matched && !declared) continue;
        const RuleMode mode = matched ? matched->mode : declared->mode;
        const AgentRuleTarget target = matched ? matched->target : AgentRuleTarget::session(session.id);
        // Automatic is resolved at this point, once per tick, so later steps see eco or full in
        // its place.
        desired[session.id] = Desired{session.rootPid, resolve(mode, session), target};
    }
    return desired;
}

std::shared_ptr<AgentRulesStore> AgentRulesStore::stillCurrent(const Weak& weak, std::uint64_t generation) {
    auto self = weak.lock();
    // A tick begun in generation 3 finds 4 once a restore has started. It is ended here, so the
    // caller only has to return on null.
    if (self && self->generation_ != generation) {
        self->endTick();
        return nullptr;
    }
    return self;
}

void AgentRulesStore::endTick() {
    // Cleared before the waiters are woken, because each of them checks the flag again.
    ticking_ = false;
    tickEnded_.wakeAll();
}

// A tick already under way may have read the rules before a change; the
// change gets a tick of its own once that one has ended.
Task<void> AgentRulesStore::tickAfterRunningOne(Weak weak) {
    // A loop, because several changes may wait for the same tick: the first to resume starts a new
    // one, and the others find the flag set and wait again.
    for (;;) {
        std::optional<WaitList::Awaiter> wait;
        {
            const auto self = weak.lock();
            if (!self) co_return;
            if (!self->ticking_) break;
            // The awaiter is built under the lock but awaited outside the block, so the wait does
            // not hold the store.
            wait.emplace(self->tickEnded_.wait());
        }
        co_await *wait;
    }
    co_await tickRun(weak);
}

Task<void> AgentRulesStore::tickRun(Weak weak) {
    std::uint64_t generation = 0;
    MainExecutor* executor = nullptr;
    std::shared_ptr<const AgentSessionReading> reader;
    {
        const auto self = weak.lock();
        if (!self || self->ticking_ || self->restoring_ > 0) co_return;
        // Set before the first suspension, so a second tick started meanwhile returns at once.
        self->ticking_ = true;
        generation = self->generation_;
        self->intents_ = AgentIntentDocument::load(self->intentsURL_, self->clock_());
        executor = &self->executor_;
        reader = self->reader_;
    }
    // The lambda shares ownership of the reader, which therefore lasts through the scan even if
    // the store goes away.
    auto scan = [reader] { return reader->sessions(); };
    std::vector<AgentSession> sessions = co_await offMain(*executor, std::move(scan));

    std::map<std::string, Desired> desired;
    std::shared_ptr<const ProcessTreeReading> tree;
    {
        const auto self = stillCurrent(weak, generation);
        if (!self) co_return;
        self->sessions_ = std::move(sessions);
        desired = self->desiredModes();
        tree = self->tree_;
    }
    // Each tree read walks the whole process table: off the main thread too.
    auto readTrees = [tree, &desired] {
        // The wanted modes can be read by reference because this coroutine leaves them alone until
        // the await is over.
        std::map<std::string, std::set<pid_t>> trees;
        for (const auto& [id, wanted] : desired) trees[id] = treeOf(*tree, wanted.root);
        return trees;
    };
    std::map<std::string, std::set<pid_t>> trees = co_await offMain(*executor, std::move(readTrees));

    // Built apart from the current bookkeeping, which still describes the previous tick and is
    // needed below to find what left control.
    std::map<std::string, Controlled> next;
    for (const auto& [id, wanted] : desired) {
        next[id] = Controlled{trees[id], wanted.root, wanted.mode, wanted.target};
        for (const pid_t pid : trees[id]) {
            // False means the tick has already been ended or the store is gone, so there is
            // nothing to clean up here.
            if (!co_await applyIfChanged(weak, generation, pid, wanted.mode)) co_return;
        }
    }

    // Covers the processes of all steered sessions together, so one that moved from one session's
    // tree to another's is not released.
    std::set<pid_t> still;
    for (const auto& [id, entry] : next) still.insert(entry.pids.begin(), entry.pids.end());
    std::set<pid_t> released;
    {
        const auto self = stillCurrent(weak, generation);
        if (!self) co_return;
        for (const auto& [id, entry] : self->controlled_) {
            if (!next.contains(id)) released.insert(entry.pids.begin(), entry.pids.end());
        }
        // Adds processes that dropped out of a tree whose session is still steered; the loop above
        // looks only at sessions that left.
        for (const auto& [pid, mode] : self->lastApplied_) released.insert(pid);
    }
    for (const pid_t pid : released) {
        if (still.contains(pid)) continue;
        if (!co_await applyIfChanged(weak, generation, pid, RuleMode::full)) co_return;
    }

    const auto self = stillCurrent(weak, generation);
    if (!self) co_return;
    // A release that failed is forgotten here and not tried again.
    std::erase_if(self->lastApplied_, [&](const auto& entry) { return !still.contains(entry.first); });
    self->controlled_ = std::move(next);
    self->endTick();
}

// A failed run records nothing, so a wanted mode is tried again next tick.
Task<bool> AgentRulesStore::applyIfChanged(Weak weak, std::uint64_t generation, pid_t pid, RuleMode mode) {
    {
        const auto self = stillCurrent(weak, generation);
        if (!self) co_return false;
        const auto recorded = self->lastApplied_.find(pid);
        // A process recorded at eco and wanted at eco costs no run; wanted at full, it does.
        if (recorded != self->lastApplied_.end() && recorded->second == mode) co_return true;
    }
    const std::optional<bool> applied = co_await runPolicy(weak, mode, pid);
    const auto self = weak.lock();
    if (!self) co_return false;
    // Recorded even when a restore has begun meanwhile: the restore then
    // puts this process back too.
    if (applied == true) self->lastApplied_[pid] = mode;
    // True even after a failed run: one process that cannot be changed does not stop the tick for
    // the rest.
    co_return true;
}

Task<void> AgentRulesStore::restoreRun(Weak weak) {
    {
        const auto self = weak.lock();
        if (!self) co_return;
        // Both counters change before the first wait: the new generation stops a tick under way at
        // its next check, and the other refuses new ticks. It is a count because restores may
        // overlap, and the first to finish must not admit ticks while another still works.
        ++self->generation_;
        ++self->restoring_;
    }
    // Waits until no taskpolicy run of the store is under way.
    for (;;) {
        std::optional<WaitList::Awaiter> wait;
        {
            const auto self = weak.lock();
            if (!self) co_return;
            if (self->runsUnderWay_ == 0) break;
            wait.emplace(self->runsChanged_.wait());
        }
        co_await *wait;
    }

    // Gathered after the wait, since a run that was under way may have recorded one more process.
    std::set<pid_t> touched;
    {
        const auto self = weak.lock();
        if (!self) co_return;
        // These trees also hold processes whose run failed and which were therefore never
        // recorded.
        for (const auto& [id, entry] : self->controlled_) touched.insert(entry.pids.begin(), entry.pids.end());
        for (const auto& [pid, mode] : self->lastApplied_) touched.insert(pid);
    }
    for (const pid_t pid : touched) {
        // Whether the run succeeded does not matter here; nothing means the
        // store is gone.
        const std::optional<bool> ran = co_await runPolicy(weak, RuleMode::full, pid);
        if (!ran) co_return;
    }
    const auto self = weak.lock();
    if (!self) co_return;
    // Cleared only after all runs, and before ticks are admitted again, so the next tick starts
    // from empty records and applies every wanted mode anew.
    self->controlled_.clear();
    self->lastApplied_.clear();
    --self->restoring_;
}

Task<std::optional<bool>> AgentRulesStore::runPolicy(Weak weak, RuleMode mode, pid_t pid) {
    std::shared_ptr<TaskpolicyRunning> runner;
    {
        const auto self = weak.lock();
        if (!self) co_return std::nullopt;
        // The copy keeps the runner alive through the run even if the store is released.
        runner = self->runner_;
        // Counted before the suspension, so a restore that begins during the run sees it and
        // waits.
        ++self->runsUnderWay_;
    }
    bool applied = false;
    try {
        applied = co_await runner->apply(mode, pid);
    } catch (...) {
        // A restore waiting for the runs to end must not wait for this one.
        if (const auto self = weak.lock()) self->runEnded();
        throw;
    }
    const auto self = weak.lock();
    if (!self) co_return std::nullopt;
    self->runEnded();
    co_return applied;
}

void AgentRulesStore::runEnded() {
    // Waiters are woken only at zero: with two runs under way, the end of the first wakes nobody.
    if (--runsUnderWay_ == 0) runsChanged_.wakeAll();
}

} // namespace qvn
