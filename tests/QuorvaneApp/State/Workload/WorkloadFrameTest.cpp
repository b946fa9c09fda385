// The Workload tab's frame: memory strip, disk warning, notes, summary,
// Unfreeze All and the confirmation alert.

#include "QuorvaneApp/State/Workload/WorkloadFrame.hpp"

#include "WorkloadTabFixtures.hpp"

#include <gtest/gtest.h>

namespace qvn::WorkloadTab {
namespace {

using fixtures::sampledApp;

// Gives inputs that have a sample, even if it holds no apps; inputs built without this helper
// stand for the time before the first sample.
Inputs withSample(std::vector<SampledApp> apps = {}) {
    Inputs inputs;
    inputs.memory = SampleSnapshot{};
    inputs.memory->apps = std::move(apps);
    // 16384 MB divided by 1024 is the "16.0 GB" expected in the memory strip.
    inputs.memory->system.totalRAMMB = 16384;
    return inputs;
}

TEST(WorkloadTabFrame, BeforeTheFirstSample) {
    const Inputs inputs;
    // Before any sample the strip shows a single text and no figures, whereas a sample with gaps
    // shows a dash for each missing figure.
    EXPECT_EQ(memoryStrip(inputs), (MemoryStrip{uiKey("Sampling…"), {}}));
    EXPECT_FALSE(diskNote(inputs));
    EXPECT_FALSE(cpuNote(inputs));
    EXPECT_EQ(coresBusy(inputs), 0.0);
    EXPECT_FALSE(anyFrozen(inputs));
    EXPECT_FALSE(unfreezeAllButton(inputs, {}).enabled);
}

TEST(WorkloadTabFrame, MemoryStripAndDiskWarning) {
    Inputs inputs = withSample();
    EXPECT_EQ(memoryStrip(inputs).figures,
              (std::vector<MemoryFigure>{{"RAM", "16.0 GB"}, {"Pressure free", "\u2014"}, {"Swap", "\u2014"}}));
    // 42.5 is expected as "42%", not 43: the tie goes to the even number.
    inputs.memory->system.pressureFreePct = 42.5;
    inputs.memory->system.swap = SwapMetrics{512, 2048};
    EXPECT_EQ(memoryStrip(inputs).figures,
              (std::vector<MemoryFigure>{{"RAM", "16.0 GB"}, {"Pressure free", "42%"}, {"Swap", "512 MB"}}));

    // 89 percent used gives no warning and 90 does, so the limit is inclusive. The free space is
    // rounded to whole gigabytes, so 12.6 reads as 13.
    inputs.memory->system.disk = DiskUsage{500, 12.6, 89};
    EXPECT_FALSE(diskNote(inputs));
    inputs.memory->system.disk->usedPct = 90;
    EXPECT_EQ(diskNote(inputs), "Disk 90% full \u2014 13 GB free. A low disk can make hibernation fail.");
}

TEST(WorkloadTabFrame, NotesAndSummary) {
    Inputs inputs = withSample({sampledApp("A"), sampledApp("B")});
    // Load is given in percent of one core, so 150 and 5 add up to 155 percent, or 1.55 busy
    // cores.
    inputs.memory->apps.edit()[0].cpu = 150;
    inputs.memory->apps.edit()[1].cpu = 5;
    EXPECT_EQ(coresBusy(inputs), 1.55);
    EXPECT_TRUE(cpuNote(inputs));
    // The note appears only while the CPU figures are not exact; before the first sample there is
    // nothing to remark on.
    inputs.memory->cpuExact = true;
    EXPECT_FALSE(cpuNote(inputs));

    EXPECT_EQ(summary(0, 0), uiKey("%1 apps · %2 cores busy", {"0", "0.0"}));
    // One app takes a separate singular key. The cores are rounded to one decimal, so 1.55 reads
    // "1.6" and 12.04 reads "12.0".
    EXPECT_EQ(summary(1, 1.55), uiKey("%1 app · %2 cores busy", {"1", "1.6"}));
    EXPECT_EQ(summary(2, 12.04), uiKey("%1 apps · %2 cores busy", {"2", "12.0"}));

    EXPECT_NE(sortHelp(WorkloadSort::eco), sortHelp(WorkloadSort::ram));
    EXPECT_TRUE(sortHelp(WorkloadSort::eco).starts_with("Grouped by the rule you set"));
    // Only the grouped order needs its own explanation; the cpu and ram orders share one text.
    EXPECT_EQ(sortHelp(WorkloadSort::cpu), sortHelp(WorkloadSort::ram));
}

// The title and the enabled state come from different sources: the count from the frozen names,
// the state from the sampled apps. Two names therefore give "(2)" on a button that is still
// disabled.
TEST(WorkloadTabFrame, UnfreezeAllCountsNamesButNeedsAStoppedApp) {
    Inputs inputs = withSample({sampledApp("A")});
    inputs.frozenNames = {"A", "B"};
    Button button = unfreezeAllButton(inputs, {});
    EXPECT_EQ(button.title, uiKey("Unfreeze All (%1)", {"2"}));
    EXPECT_FALSE(button.enabled) << "nothing sampled is frozen";

    // A partly stopped app is enough to enable the button, since it has processes to resume.
    inputs.memory->apps.edit()[0].partial = true;
    EXPECT_TRUE(unfreezeAllButton(inputs, {}).enabled);
    EXPECT_FALSE(unfreezeAllButton(inputs, {"memory"}).enabled);
    // With no names the title drops its count, but the button stays enabled because the sample
    // still holds a stopped app. The busy "rules" key has no effect on it.
    inputs.frozenNames.clear();
    button = unfreezeAllButton(inputs, {"rules"});
    EXPECT_EQ(button.title, uiKey("Unfreeze All"));
    EXPECT_TRUE(button.enabled);
    EXPECT_EQ(button.action, WorkloadAction{Act::UnfreezeAll{}});
}

TEST(WorkloadTabFrame, ConfirmationAlertOfThePendingAction) {
    ViewState view;
    // The alert is derived from the pending action, so clearing that action is what closes it.
    EXPECT_FALSE(confirmationAlert(view));
    view.pendingAction = PendingAction{PendingAction::Kind::kill, sampledApp("Mail")};
    // The id joins kind and name, so a kill and a freeze question about the same app count as
    // different ones.
    EXPECT_EQ(view.pendingAction->id(), "kill:Mail");
    auto alert = confirmationAlert(view);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, uiKey("Kill %1?", {"Mail"}));
    EXPECT_EQ(alert->message.arguments, std::vector<std::string>{"Mail"});
    EXPECT_EQ(alert->confirm.title, uiKey("Kill"));
    // Confirm carries no app or kind, so whoever handles it has to take both from the pending
    // action in the view state.
    EXPECT_EQ(alert->confirm.action, WorkloadAction{Act::Confirm{}});
    EXPECT_EQ(alert->cancel.action, WorkloadAction{Act::Dismiss{}});

    view.pendingAction = PendingAction{PendingAction::Kind::freeze, sampledApp("Mail")};
    alert = confirmationAlert(view);
    EXPECT_EQ(alert->title, uiKey("Freeze %1?", {"Mail"}));
    EXPECT_EQ(alert->confirm.title, uiKey("Freeze"));
    EXPECT_TRUE(alert->message.text.starts_with("Freeze is experimental"));
}

TEST(WorkloadTabFrame, RuleTargetIsThePickedScopeElseTheSession) {
    // Both sessions share harness and project, so only their ids can keep their picked scopes
    // apart.
    const AgentSession shop = fixtures::agentSession("1:1", AgentHarness::codex, "/work/shop");
    const AgentSession other = fixtures::agentSession("2:1", AgentHarness::codex, "/work/shop");
    ViewState view;
    EXPECT_EQ(ruleTarget(shop, view), AgentRuleTarget::session("1:1"));
    view.agentScopes["1:1"] = AgentRuleTarget::harness("codex");
    EXPECT_EQ(ruleTarget(shop, view), AgentRuleTarget::harness("codex"));
    // The pick is stored by session id. Choosing the whole harness in one session does not change
    // what the other session's controls aim at.
    EXPECT_EQ(ruleTarget(other, view), AgentRuleTarget::session("2:1")) << "another session of the same project";
}

} // namespace
} // namespace qvn::WorkloadTab
