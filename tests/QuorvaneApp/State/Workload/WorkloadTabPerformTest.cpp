// What the Workload tab's controls do, through perform, over the real
// workload and agent-lease parts: the view state they write, and the
// processes, rules files and banner their actions change. Apps are shell
// or sleep processes inside temporary bundles, under names of their own.

#include "QuorvaneApp/State/Workload/WorkloadAction.hpp"
#include "QuorvaneApp/State/Workload/WorkloadCoreCell.hpp"
#include "QuorvaneApp/State/Workload/WorkloadFrame.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRowActions.hpp"
#include "QuorvaneApp/State/Workload/WorkloadTable.hpp"

#include "../AppStateFixture.hpp"
#include "../WorkloadAloneAbove.hpp"

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QVNCore/Agents/AgentRulesStore.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/OwnProcesses.hpp"
#include "support/ProcessWait.hpp"

#include <sched.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

namespace qvn::WorkloadTab {
namespace {

using namespace std::chrono_literals;
using qvn::testing::processState;

class WorkloadTabPerform : public qvn::testing::AppStateFixture {
protected:
    // Both parts were built on the fixture's context and session, so they have to go before the
    // base class takes those down. The order is the reverse of makeParts().
    void TearDown() override {
        leases_.reset();
        workload_.reset();
        AppStateFixture::TearDown();
    }

    // The environment comes by value, so a test can first swap its readers or runners. This
    // overload expects makeSession() to have run already; the one without arguments does that
    // itself.
    void makeParts(AppEnvironment environment) {
        workload_ = std::make_unique<WorkloadControl>(context(), session(), environment.workloadUses());
        leases_ = std::make_unique<AgentLeases>(context(), session(), environment.agentRules(), environment.decisionsURL());
    }
    void makeParts() {
        makeSession();
        makeParts(environment());
    }
    WorkloadControl& workload() { return *workload_; }
    AgentLeases& leases() { return *leases_; }

    void act(const WorkloadAction& action) { perform(action, *workload_, *leases_, view); }

    // Runs the executor until `done`, waiting for real for work off the
    // main thread and moving the virtual clock on in between (a kill waits
    // out its grace); only a hang runs out of time.
    bool runUntil(const std::function<bool()>& done) {
        return qvn::testing::stepUntil(done, [&] {
            executor.runUntil(done, 200ms);
            // The virtual clock moves only while the condition is still open, so time does not run
            // past the state the test waits for.
            if (!done()) executor.advance(100ms);
        });
    }

    // A fresh sample's rows.
    std::vector<Row> sampledRows() {
        // Sampling is asynchronous, so the values are read only once the handle is done. The agent
        // fields of the inputs stay unset, and these rows are therefore apps and binaries only.
        const auto handle = spawn(executor, workload().refreshMemory(true));
        EXPECT_TRUE(runUntil([&] { return handle.isDone(); }));
        Inputs inputs;
        inputs.memory = workload().memory().value();
        inputs.rulesState = workload().rulesState().value();
        inputs.frozenNames = workload().frozenNames().value();
        inputs.runningApps = workload().runningApps().value();
        return rows(inputs);
    }
    // The row of a fresh sample, sampling again while a process just
    // started has not shown yet.
    Row rowNamed(const std::string& name) {
        std::optional<Row> found;
        qvn::testing::stepUntil([&] { return found.has_value(); }, [&] {
            for (Row& row : sampledRows()) {
                // The row is copied, since the list it sits in lasts only for this round.
                if (row.name == name) found = row;
            }
        });
        // The failure is recorded and an empty row returned, which avoids reading an optional
        // without a value. Callers should check the row before relying on it.
        if (!found) ADD_FAILURE() << "no row " << name;
        return found.value_or(Row{});
    }
    std::string rulesText() {
        return readWholeFile(environment().besideConfig(RulesStore::defaultRulesURL()).path());
    }

    // The fixture owns both the bundle and its process until the test ends. The returned reference
    // stays good when further launches grow the vectors, because the group itself lives on the
    // heap.
    qvn::testing::ChildGroup& launch(const std::string& name, std::optional<std::string> info,
                                const std::vector<std::string>& arguments = {"30"},
                                const std::filesystem::path& program = "/bin/sleep") {
        bundles_.push_back(std::make_unique<qvn::testing::FakeAppBundle>(root(), name, info, "", program));
        processes_.push_back(bundles_.back()->launch(arguments));
        return *processes_.back();
    }
    std::string bannerText() {
        const auto& shown = context().banner().value();
        return shown ? shown->text : "";
    }

    ViewState view;

private:
    // Members are destroyed in reverse order, so the processes go before the bundles whose
    // programs they run.
    std::vector<std::unique_ptr<qvn::testing::FakeAppBundle>> bundles_;
    std::vector<std::unique_ptr<qvn::testing::ChildGroup>> processes_;
    std::unique_ptr<WorkloadControl> workload_;
    std::unique_ptr<AgentLeases> leases_;
};

TEST_F(WorkloadTabPerform, ViewStateActionsAndTheAlertFlag) {
    makeParts();
    SampledApp app;
    // The name is unique, so no real process can be hit should one of these actions reach further
    // than the view state.
    app.name = "Nothing-" + qvn::testing::uniqueSuffix();

    act(Act::AskKill{app});
    EXPECT_EQ(view.pendingAction, (PendingAction{PendingAction::Kind::kill, app}));
    // The alert reports both its opening and its closing through this call. Opening must leave the
    // pending action alone; closing, as with false below, counts as a dismissal.
    setAlertPresented(view, true);
    EXPECT_TRUE(view.pendingAction) << "presenting does nothing";
    act(Act::Dismiss{});
    EXPECT_FALSE(view.pendingAction);
    act(Act::AskFreeze{app});
    setAlertPresented(view, false);
    EXPECT_FALSE(view.pendingAction);
    act(Act::Confirm{});
    EXPECT_EQ(executor.pendingCount(), 0u) << "nothing pending, nothing done";

    act(Act::PickScope{"1:1", AgentRuleTarget::project("/w/shop")});
    // The second pick for session 1:1 replaces the first, while 2:1 keeps an entry of its own.
    act(Act::PickScope{"1:1", AgentRuleTarget::harness("codex")});
    act(Act::PickScope{"2:1", AgentRuleTarget::session("2:1")});
    EXPECT_EQ(view.agentScopes, (std::map<std::string, AgentRuleTarget>{
                                    {"1:1", AgentRuleTarget::harness("codex")},
                                    {"2:1", AgentRuleTarget::session("2:1")}}));
    EXPECT_FALSE(context().busy().contains("memory")) << "no action was started";
}

// Freezing passes through a pending question and its alert. Resuming is then tried in three ways,
// by the row's button, by pid and by Unfreeze All, and each acts without asking. The process state
// tells the outcome: 'T' means stopped.
TEST_F(WorkloadTabPerform, FreezeAsksThenActsAndEachResumeActsAtOnce) {
    makeSession();
    const std::string name = "Floe-" + qvn::testing::uniqueSuffix();
    const pid_t pid = launch(name, qvn::testing::plistText("CFBundleIdentifier", "com.qvn.test." + name)).pid();
    // Unfreeze All resumes every app the sample shows stopped: the sampler
    // sees this test's app alone.
    AppEnvironment environment = this->environment();
    environment.samplerReaders.listing = std::make_shared<qvn::testing::OwnProcesses>(std::set<pid_t>{pid});
    makeParts(environment);
    // The end of the "memory" action is awaited along with the process state. The signal can
    // arrive before the action has finished, and the next step should not start while it is still
    // marked busy.
    const auto idle = [&] { return !context().busy().contains("memory"); };
    const auto freeze = [&] {
        const Row row = rowNamed(name);
        act(actionPair(row, frozenFlag(row, {}), {}, 600)->freezeOrUnfreeze.action);
        EXPECT_EQ(view.pendingAction->id(), "freeze:" + name);
        EXPECT_NE(processState(pid), 'T') << "asking changes nothing"; // running or sleeping, as it was
        act(confirmationAlert(view)->confirm.action);
        EXPECT_FALSE(view.pendingAction) << "cleared before the freeze runs";
        return runUntil([&] { return processState(pid) == 'T' && idle(); });
    };
    const auto resumed = [&] { return runUntil([&] { return processState(pid) != 'T' && idle(); }); };

    ASSERT_TRUE(freeze());
    // A new sample is needed: the row taken before the freeze still describes a running app.
    const Row frozen = rowNamed(name);
    EXPECT_TRUE(frozen.frozen);
    // The same button that asked before now carries Unfreeze, because the frozen flag passed in is
    // true.
    act(actionPair(frozen, true, {}, 600)->freezeOrUnfreeze.action);
    ASSERT_TRUE(resumed()) << "Unfreeze by name";

    ASSERT_TRUE(freeze());
    act(Act::Thaw{{pid}, name});
    ASSERT_TRUE(resumed()) << "Thaw by pid";

    ASSERT_TRUE(freeze());
    Inputs inputs;
    inputs.memory = workload().memory().value();
    inputs.frozenNames = workload().frozenNames().value();
    act(unfreezeAllButton(inputs, {}).action);
    ASSERT_TRUE(resumed()) << "Unfreeze All";
}

// The same refresh is sent twice. Off screen it must leave the memory value empty even after all
// pending work has run; once the tab is on screen it has to deliver a sample.
TEST_F(WorkloadTabPerform, RefreshSamplesWhileTheTabIsOnScreen) {
    makeParts();
    act(toolbar().refresh);
    finishAll();
    EXPECT_FALSE(workload().memory().value()) << "not on screen";
    testing::WorkloadAloneAbove above(context(), workload());
    above.onScreen = true;
    act(toolbar().refresh);
    EXPECT_TRUE(runUntil([&] { return workload().memory().value().has_value(); }));
}

TEST_F(WorkloadTabPerform, EcoChipDemotesTheAppAndDefaultGivesItBack) {
    makeSession();
    AppEnvironment environment = this->environment();
    // The real policy runner and app listing are put in, so the chip changes the scheduling of an
    // actual process that the test can then ask the kernel about.
    environment.taskpolicy = std::make_shared<TaskpolicyRunner>(executor);
    environment.appListing = std::make_shared<WorkspaceAppListing>();
    makeParts(environment);
    const std::string name = "Foo" + qvn::testing::uniqueSuffix();
    const std::string bundleId = "com.qvn.test." + name;
    const pid_t pid = launch(name, qvn::testing::plistText("CFBundleIdentifier", bundleId)).pid();
    const Row row = rowNamed(name);
    ASSERT_EQ(row.bundleId, bundleId);

    const auto chips = appRuleChips(row, context().busy().keys().value());
    act(chips[1].action);
    // Eco has arrived when the kernel reports SCHED_IDLE for the process. The rules file is
    // checked as well, since the rule has to be stored and not just applied.
    ASSERT_TRUE(runUntil([&] { return ::sched_getscheduler(pid) == SCHED_IDLE; }));
    EXPECT_NE(rulesText().find(bundleId), std::string::npos);
    // The second chip waits until the "rules" action has finished, so it does not meet one still
    // under way.
    ASSERT_TRUE(runUntil([&] { return !context().busy().contains("rules"); }));

    // Default is the last of the five chips. It has to return the process to SCHED_OTHER and take
    // the identifier out of the rules file, so no rule remains for the app.
    act(appRuleChips(rowNamed(name), {})[4].action);
    EXPECT_TRUE(runUntil([&] { return ::sched_getscheduler(pid) == SCHED_OTHER; }));
    EXPECT_EQ(rulesText().find(bundleId), std::string::npos);
}

TEST_F(WorkloadTabPerform, AConfirmedKillOfTheHelperIsRefusedAndItRunsOn) {
    makeSession();
    // A bare binary called qvn-helper: a copy of sleep outside any bundle.
    const std::filesystem::path folder = root().parent_path() / "bin";
    std::filesystem::create_directories(folder);
    // The copy gets the protected name as its file name, and the process then runs under that name
    // without being the real helper.
    std::filesystem::copy_file("/bin/sleep", folder / "qvn-helper");
    const qvn::testing::ChildGroup helper(std::vector<std::string>{(folder / "qvn-helper").string(), "30"});
    // The row gathers every process of the name, a stopped one of another
    // run or test included: the sampler sees this test's helper alone.
    AppEnvironment environment = this->environment();
    environment.samplerReaders.listing =
        std::make_shared<qvn::testing::OwnProcesses>(std::set<pid_t>{helper.pid()});
    makeParts(environment);
    const Row row = rowNamed("qvn-helper");
    ASSERT_TRUE(row.sample);

    const auto menu = rowContextMenu(row, view);
    ASSERT_FALSE(menu.empty());
    // Kill is expected last in the menu. Checking the title first makes sure the action sent below
    // is the kill and not a neighbour.
    EXPECT_EQ(menu.back().title, uiKey("Kill…"));
    act(*menu.back().action);
    // The kill is offered and confirmed like any other; the refusal comes afterwards, as a banner.
    act(Act::Confirm{});
    ASSERT_TRUE(runUntil([&] { return bannerText() == "qvn-helper is protected"; })) << bannerText();
    EXPECT_TRUE(processState(helper.pid()));
    // A killed child that nobody has collected still has a process entry, in state 'Z'. Finding a
    // state is therefore not enough to show that the helper runs on.
    EXPECT_NE(processState(helper.pid()), 'Z');
}

TEST_F(WorkloadTabPerform, AProjectScopeThenEcoStoresAProjectRule) {
    writeConfig({{"agentNativeRules", true}});
    makeParts();
    // A copy of the shell under the harness name, working in the project.
    const std::filesystem::path folder = std::filesystem::canonical(home()) / "bin";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/bin/sh", folder / "claude");
    const std::filesystem::path project = std::filesystem::canonical(home()) / "shop";
    std::filesystem::create_directories(project);
    // With -c the next argument becomes $0, so the project path reaches the script without any
    // quoting of its own. The trailing "true" keeps the shell from replacing itself with sleep,
    // which would lose the harness name the session is recognised by.
    const qvn::testing::ChildGroup claude({(folder / "claude").string(), "-c", "cd \"$0\" || exit 1\nsleep 30; true",
                                      project.string()},
                                     std::vector<std::string>{"PATH=/usr/bin:/bin", "TERM_PROGRAM=tmux"});

    Inputs inputs;
    inputs.agentNativeRules = true;
    const AgentRulesState::SessionRow* entry = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // Each check runs a full tick of the agent rules before reading their state, because a
        // process just started may need more than one to be seen.
        const auto tick = spawn(executor, leases().agentRules()->tick());
        executor.runUntil([&] { return tick.isDone(); }, 5s);
        inputs.agentRulesState = leases().agentRules()->state();
        for (const auto& session : inputs.agentRulesState.sessions) {
            // The root pid together with the project path picks out this test's own session, even
            // if other agents are running on the machine.
            if (session.session.rootPid == claude.pid() && session.session.projectPath == project.string()) {
                entry = &session;
            }
        }
        return entry != nullptr;
    }));
    Row agent;
    for (Row& row : rows(inputs)) {
        if (row.agent && row.agent->id == entry->id()) agent = row;
    }
    ASSERT_TRUE(agent.agent);

    const auto picker = scopePicker(*agent.agent, view);
    // The second item of the first menu is the project scope. The choice is kept in the view
    // state, and the title checked next shows that the picker reads it back from there.
    act(*picker[0].items[1].action);
    EXPECT_EQ(scopePicker(*agent.agent, view)[1].title, uiKey("Current: %1", {"This project"}));
    // The chips are built after the scope was picked, so Eco applies to the whole project: the
    // stored rule has the target "project" and the folder's path, not the session's id.
    act(agentRuleChips(agent, view, {})[1].action);
    ASSERT_TRUE(runUntil([&] { return !leases().agentRules()->rules().empty(); }));
    const AgentRule stored = leases().agentRules()->rules().front();
    EXPECT_EQ(stored.target, "project");
    EXPECT_EQ(stored.value, project.string());
    EXPECT_EQ(stored.mode, RuleMode::eco);
    EXPECT_NE(readWholeFile(environment().besideConfig(AgentRulesStore::defaultRulesURL()).path()).find(project.string()),
              std::string::npos);

    // As with app rules, the next chip waits until the action that stored the rule is no longer
    // busy.
    ASSERT_TRUE(runUntil([&] { return !context().busy().contains("agentRules"); }));
    // The scope in the view is still the project, so Default removes the rule that was just
    // stored.
    act(agentRuleChips(agent, view, {})[4].action);
    EXPECT_TRUE(runUntil([&] { return leases().agentRules()->rules().empty(); })) << "Default removes it";
}

} // namespace
} // namespace qvn::WorkloadTab
