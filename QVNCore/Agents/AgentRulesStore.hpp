#pragma once
// The agent rules and their enforcement. Session rules live in memory,
// project and harness rules in "agent-rules.json"; every tick rereads the
// agents' declarations, finds the sessions off the main thread, and keeps
// each steered session's whole process tree in its mode with taskpolicy, one
// process at a time. Trees that leave control go back to full. The mode last
// applied to each process is remembered, so a steady state runs nothing.
//
// Everything runs on the main executor. The operations suspend at the
// session scan and at each taskpolicy run, and other calls may run then.
// Once restoreAll() has begun, a tick that was under way applies nothing
// more and keeps no bookkeeping of its own, and no new tick starts until the
// restore has ended: afterwards no process is left under an agent mode.
//
// The store is shared: create() hands out the owning reference, and its
// operations hold it only weakly while they wait. Once it is gone they end
// without acting.

#include "QVNCore/Agents/AgentIntent.hpp"
#include "QVNCore/Agents/AgentRuleDocument.hpp"
#include "QVNCore/Agents/AgentRuleMatching.hpp"
#include "QVNCore/Agents/AgentRulesState.hpp"
#include "QVNCore/Agents/AgentSessionReader.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Async/WaitList.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"

#include <sys/types.h>

#include <chrono>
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

class AgentRulesStore : public std::enable_shared_from_this<AgentRulesStore> {
public:
    // One session's process tree under an applied mode.
    struct Controlled {
        std::set<pid_t> pids; // the root and its descendants, as read during the tick
        pid_t root = 0;
        RuleMode mode = RuleMode::full; // never auto
        // The rule's target, or the session itself when the mode was declared.
        AgentRuleTarget target;
        bool operator==(const Controlled&) const = default;
    };

    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using FrontmostBundle = AgentRuleMatching::FrontmostBundle;

    // The app passes the two default locations, a LibprocAgentSessionReader,
    // a LibprocProcessTree and a TaskpolicyRunner.
    struct Dependencies {
        StateLocation rulesURL;
        StateLocation intentsURL;
        std::shared_ptr<const AgentSessionReading> reader;
        std::shared_ptr<const ProcessTreeReading> tree;
        std::shared_ptr<TaskpolicyRunning> runner;
        WallClock clock = [] { return std::chrono::system_clock::now(); };
    };

    // Loads the rules file; scans nothing and reads no declarations yet.
    static std::shared_ptr<AgentRulesStore> create(MainExecutor& executor, Dependencies dependencies);
    AgentRulesStore(const AgentRulesStore&) = delete;
    AgentRulesStore& operator=(const AgentRulesStore&) = delete;

    // "agent-rules.json" and "agent-intents.json" beside the configuration.
    static std::filesystem::path defaultRulesURL();
    static std::filesystem::path defaultIntentsURL();

    // Stores the rule (a project or harness rule also in the file), then
    // runs a tick. Invalid for an empty session id, a project that is empty
    // in canonical form, a harness other than the detected ones, or a file
    // that could not be written (see lastError()).
    Task<RuleChangeResult> set(AgentRuleTarget target, RuleMode mode);
    // False only when the file could not be written. Runs a tick unless
    // there was nothing to remove from memory or the value is empty.
    Task<bool> remove(AgentRuleTarget target);
    // One enforcement pass; returns at once while another runs.
    Task<void> tick();
    // Puts every process the store holds back to full and forgets them;
    // waits first for a taskpolicy run under way. Rules stay.
    Task<void> restoreAll();

    std::optional<AgentRuleMatch> match(const AgentSession& session) const;
    std::optional<AgentIntent> declaration(const AgentSession& session) const;
    RuleMode resolve(RuleMode mode, const AgentSession& session) const;
    AgentRulesState state() const;
    std::vector<AgentRule> rules() const;

    void setFrontmostBundle(FrontmostBundle frontmostBundle) { frontmostBundle_ = std::move(frontmostBundle); }

    const StateLocation& rulesURL() const { return rulesURL_; }
    const StateLocation& intentsURL() const { return intentsURL_; }
    const AgentRuleDocument& document() const { return document_; }
    const AgentRuleMatching::SessionRules& sessionRules() const { return sessionRules_; }
    const std::vector<AgentIntent>& intents() const { return intents_; }
    const std::vector<AgentSession>& sessions() const { return sessions_; }
    const std::map<std::string, Controlled>& controlled() const { return controlled_; }
    const std::map<pid_t, RuleMode>& lastApplied() const { return lastApplied_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    bool ticking() const { return ticking_; }

private:
    using Weak = std::weak_ptr<AgentRulesStore>;
    struct Desired {
        pid_t root = 0;
        RuleMode mode = RuleMode::full;
        AgentRuleTarget target;
    };
    enum class Removal { nothingToLookAt, done, writeFailed };

    AgentRulesStore(MainExecutor& executor, Dependencies dependencies);

    static Task<RuleChangeResult> setRun(Weak weak, AgentRuleTarget target, RuleMode mode);
    static Task<bool> removeRun(Weak weak, AgentRuleTarget target);
    static Task<void> tickRun(Weak weak);
    // Waits for a tick under way to end, then ticks.
    static Task<void> tickAfterRunningOne(Weak weak);
    static Task<void> restoreRun(Weak weak);
    // The store while the tick begun in `generation` may go on; a tick that
    // a restore overtook is ended here.
    static std::shared_ptr<AgentRulesStore> stillCurrent(const Weak& weak, std::uint64_t generation);
    // Runs taskpolicy unless `pid` is recorded at `mode`, and records a
    // success. False when the tick must end.
    static Task<bool> applyIfChanged(Weak weak, std::uint64_t generation, pid_t pid, RuleMode mode);
    // One taskpolicy run, counted as under way while it lasts; nothing when
    // the store is gone by its end.
    static Task<std::optional<bool>> runPolicy(Weak weak, RuleMode mode, pid_t pid);

    // False for an invalid target or a failed write.
    bool storeRule(const AgentRuleTarget& target, RuleMode mode);
    Removal dropRule(const AgentRuleTarget& target);
    std::map<std::string, Desired> desiredModes() const;
    // Applies `change` to the document and saves it; on failure puts the
    // document back and records the error.
    bool saveChanged(const std::function<void(AgentRuleDocument&)>& change);
    void setAsideUnusableFile();
    std::int64_t nowMilliseconds() const;
    void runEnded();
    void endTick();

    MainExecutor& executor_;
    StateLocation rulesURL_;
    StateLocation intentsURL_;
    AgentRuleDocument document_;
    bool rulesFileUnusable_ = false;
    AgentRuleMatching::SessionRules sessionRules_;
    std::vector<AgentIntent> intents_;
    std::vector<AgentSession> sessions_;
    std::map<std::string, Controlled> controlled_;
    std::map<pid_t, RuleMode> lastApplied_;
    std::optional<std::string> lastError_;
    std::shared_ptr<const AgentSessionReading> reader_;
    std::shared_ptr<const ProcessTreeReading> tree_;
    std::shared_ptr<TaskpolicyRunning> runner_;
    WallClock clock_;
    FrontmostBundle frontmostBundle_ = [] { return std::optional<std::string>(); };
    bool ticking_ = false;
    WaitList tickEnded_{executor_};

    // Every restore starts a new generation; ticks of an older one stop.
    std::uint64_t generation_ = 0;
    int restoring_ = 0;
    int runsUnderWay_ = 0;
    WaitList runsChanged_{executor_};
};

} // namespace qvn
