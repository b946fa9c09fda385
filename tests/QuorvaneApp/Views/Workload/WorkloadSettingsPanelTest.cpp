// The Workload settings panel on Qt's offscreen platform over the parts it
// takes (and those under them) on a manual executor: the settings read back from config.json,
// the windowless frost overlay, and the scheduling of the test's own
// processes through the root's taskpolicy.

#include "QuorvaneApp/Views/Workload/WorkloadSettingsPanel.hpp"

#include "QuorvaneApp/Views/Dashboard/DashboardHeader.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "QuorvaneApp/Views/Dashboard/HeaderButton.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/GlassPanelFrame.hpp"
#include "QuorvaneApp/Views/Kit/SegmentButton.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadSettingsHost.hpp"
#include "QVNCore/Agents/AgentRule.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"
#include "State/CountingFrostOverlay.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/OwnProcesses.hpp"
#include "support/ProcessWait.hpp"
#include "Views/ViewFixture.hpp"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QTest>
#include <QVBoxLayout>

#include <sched.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

class WorkloadSettingsPanelTest : public testing::ViewFixture {
protected:
    void TearDown() override {
        dashboard.reset();
        host.reset();
        dropParts();
        apps.clear();
        bundles.clear();
        ViewFixture::TearDown();
    }

    // The parts from parts().environment as the test left it.
    void make() {
        host = std::make_shared<WorkloadSettingsHost>(std::make_unique<AppWorkloadSettingsParts>(
            parts().session(), parts().backpack(), parts().workload(), parts().leases()));
    }
    // The panel on a plain window that stands for the dashboard.
    WorkloadSettingsPanel& show() {
        dashboard = std::make_unique<QWidget>();
        panel = new WorkloadSettingsPanel(parts().session(), parts().backpack().thermalLevel(), host, *dashboard, dashboard.get());
        dashboard->show();
        settle();
        return *panel;
    }
    // Waits for real for processes and child programs, bounded.
    bool runUntil(const std::function<bool()>& condition) {
        const bool held = executor.runUntil(condition, 20s);
        settle();
        return held;
    }
    void writeConfig(const nlohmann::json& members) const { std::ofstream(configDir() / "config.json") << members.dump(); }
    nlohmann::json saved() const {
        std::ifstream file(configDir() / "config.json");
        return nlohmann::json::parse(file);
    }
    // A shell app of its own name running `script`.
    pid_t launch(const std::string& script) {
        const std::string name = "Gauge-" + testing::uniqueSuffix();
        bundles.push_back(std::make_unique<testing::FakeAppBundle>(
            root(), name, testing::plistText("CFBundleIdentifier", "com.example." + name), "", "/bin/sh"));
        apps.push_back(bundles.back()->launch({"-c", script}));
        return apps.back()->pid();
    }
    void click(QAbstractButton& button) {
        button.click();
        settle();
    }
    // The panel in the popover of a dashboard's Workload tab, opened by its
    // header button; null when none opened.
    WorkloadSettingsPanel* openPopover() {
        DashboardContent content;
        content.workloadSettings = [this](QWidget& dashboardView) -> QWidget* {
            return new WorkloadSettingsPanel(parts().session(), parts().backpack().thermalLevel(), host, dashboardView);
        };
        dashboard = std::make_unique<QWidget>();
        auto* view = new DashboardView(parts().dashboard(), parts().session(), std::move(content));
        (new QVBoxLayout(dashboard.get()))->addWidget(view);
        dashboard->resize(900, 640);
        dashboard->show();
        view->findChild<QAbstractButton*>(toString(DashboardTab::workload).data())->click();
        settle();
        for (QAbstractButton* button : view->header().findChildren<QAbstractButton*>()) {
            auto* header = dynamic_cast<HeaderButton*>(button);
            if (header && header->control().action == HeaderAction::toggleWorkloadSettings) {
                QTest::mouseClick(header, Qt::LeftButton);
            }
        }
        settle();
        QWidget* popover = view->workloadSettingsPopover();
        if (!popover || !popover->isVisible()) return nullptr;
        for (QWidget* widget : popover->findChildren<QWidget*>()) {
            if (auto* shown = dynamic_cast<WorkloadSettingsPanel*>(widget)) return shown;
        }
        return nullptr;
    }

    std::shared_ptr<WorkloadSettingsHost> host;
    std::unique_ptr<QWidget> dashboard;
    WorkloadSettingsPanel* panel = nullptr;
    std::vector<std::unique_ptr<testing::FakeAppBundle>> bundles;
    std::vector<std::unique_ptr<testing::ChildGroup>> apps;
};

// The CPU time a process has used, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14 || index == 15) ticks += std::stol(field);
    }
    return ticks;
}

TEST_F(WorkloadSettingsPanelTest, TheGuardSwitchSavesAndOneStepSlowsOnlyTheBusyApp) {
    const pid_t busy = launch("while :; do :; done");
    const pid_t idle = launch("sleep 30 & wait");
    // The guard's step takes the sampler's first sample, which averages a
    // process's CPU over its age once it is older than a second: past 1.2 s
    // of CPU the busy app is older than that, and busy enough on average.
    ASSERT_TRUE(testing::waitUntil([&] { return cpuTicks(busy) >= 120; }, 30s));
    writeRootFile("var/thermal.json", R"({"state": 2})");
    writeConfig({{"thermalGuard", false}});
    AppEnvironment& environment = parts().environment;
    environment.samplerReaders.listing = std::make_shared<testing::OwnProcesses>(std::set<pid_t>{busy, idle});
    environment.taskpolicy = std::make_shared<TaskpolicyRunner>(executor);
    // CPU rates are per second of the wall clock.
    environment.clock = SessionStore::systemClock;
    make();
    show();
    EXPECT_EQ(panel->findChild<QLabel*>("thermalBadge")->text(), "Thermal Serious");
    ASSERT_FALSE(panel->thermalGuardSwitch().value());

    click(panel->thermalGuardSwitch());
    EXPECT_EQ(saved()["thermalGuard"], true);
    EXPECT_TRUE(panel->thermalGuardSwitch().value());
    // The switch steps the guard at once.
    ASSERT_TRUE(executor.runUntil([&] { return ::sched_getscheduler(busy) == SCHED_IDLE; }, 20s));
    EXPECT_EQ(::sched_getscheduler(idle), SCHED_OTHER);
}

TEST_F(WorkloadSettingsPanelTest, FrostChoicesReachTheOverlayAndOffTakesTheExtrasAway) {
    testing::CountingFrostOverlay* overlay = nullptr;
    AppEnvironment& environment = parts().environment;
    environment.frostFactory = [&overlay](FrostOverlay::Hooks hooks) {
        auto made = std::make_unique<testing::CountingFrostOverlay>(std::move(hooks));
        overlay = made.get();
        return made;
    };
    make();
    show();
    SampledApp frozen;
    frozen.name = "Rime-" + testing::uniqueSuffix();
    frozen.kind = "app";
    parts().workload().frost().show(frozen);
    ASSERT_EQ(overlay->groupNames(), std::vector<std::string>{frozen.name});

    click(panel->visibilityControl().segment(0));
    EXPECT_EQ(saved()["frostVisibility"], "frontmost");
    EXPECT_EQ(overlay->restyles, 1);
    click(panel->animationControl().segment(1));
    EXPECT_EQ(saved()["frostAnimation"], "fade");
    EXPECT_EQ(overlay->restyles, 1) << "an animation waits for the next unfreeze";
    EXPECT_EQ(panel->animationControl().selectedIndex(), 1u);

    ASSERT_TRUE(panel->frostExtras().isVisible());
    click(panel->effectControl().segment(0));
    EXPECT_EQ(saved()["frostEffect"], "off");
    EXPECT_TRUE(overlay->groupNames().empty());
    EXPECT_FALSE(panel->frostExtras().isVisible());
    click(panel->effectControl().segment(2));
    EXPECT_TRUE(panel->frostExtras().isVisible());
}

// The popover is the card alone, also once it is resized: neither its
// square corners nor the room below kept for the card's shadow show the
// window's background.
TEST_F(WorkloadSettingsPanelTest, ThePopoverIsCutToItsRoundedCard) {
    make();
    WorkloadSettingsPanel* shown = openPopover();
    ASSERT_NE(shown, nullptr);
    QWidget* popover = shown->window();
    const auto expectCard = [&] {
        const QRect card = popover->rect().marginsRemoved(GlassPanelFrame::shadowRoom().toMargins());
        const QRegion shape = popover->mask();
        EXPECT_TRUE(shape.contains(card.center()));
        EXPECT_TRUE(shape.contains(QPoint(card.center().x(), card.bottom() - 1)));
        EXPECT_FALSE(shape.contains(card.topLeft())) << "a square corner";
        EXPECT_FALSE(shape.contains(card.bottomRight())) << "a square corner";
        EXPECT_FALSE(shape.contains(QPoint(card.center().x(), card.bottom() + 2))) << "the band below the card";
    };
    expectCard();
    popover->resize(popover->width(), popover->height() + 40);
    settle();
    expectCard();
}

// The popover fits its card as the ice's extras come and go: with the ice
// Off again it has the height it opens with when the ice is off.
TEST_F(WorkloadSettingsPanelTest, ThePopoverFitsItsContentAsTheFrostExtrasComeAndGo) {
    writeConfig({{"frostEffect", "off"}});
    make();
    WorkloadSettingsPanel* shown = openPopover();
    ASSERT_NE(shown, nullptr);
    QWidget* popover = shown->window();
    const int opened = popover->height();
    click(shown->effectControl().segment(1));
    ASSERT_TRUE(shown->frostExtras().isVisible());
    const int withExtras = popover->height();
    EXPECT_GT(withExtras, opened);
    click(shown->effectControl().segment(0));
    EXPECT_EQ(popover->height(), opened) << "with the extras it was " << withExtras;
    click(shown->effectControl().segment(2));
    EXPECT_EQ(popover->height(), withExtras);
}

class WorkloadSettingsAgentTest : public WorkloadSettingsPanelTest {
protected:
    // A copy of the shell under the harness name, working in its project,
    // under an Eco project rule, and slowed by it.
    void startClaudeUnderEco() {
        writeConfig({{"agentNativeRules", true}});
        AppEnvironment& environment = parts().environment;
        environment.taskpolicy = std::make_shared<TaskpolicyRunner>(executor);
        make();
        const std::filesystem::path folder = std::filesystem::canonical(home()) / "bin";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file("/bin/sh", folder / "claude");
        const std::filesystem::path project = std::filesystem::canonical(home()) / "shop";
        std::filesystem::create_directories(project);
        claude = std::make_unique<testing::ChildGroup>(
            std::vector<std::string>{(folder / "claude").string(), "-c", "cd \"$0\" || exit 1\nsleep 30; true",
                                     project.string()},
            std::vector<std::string>{"PATH=/usr/bin:/bin", "TERM_PROGRAM=tmux"});
        const auto rule = spawn(executor, parts().leases().setAgentRule(AgentRuleTarget::project(project.string()),
                                                                        RuleMode::eco));
        ASSERT_TRUE(runUntil([&] { return rule.isDone(); }));
        ASSERT_TRUE(tickUntil([&] { return ::sched_getscheduler(claude->pid()) == SCHED_IDLE; }));
    }
    // Agent-rules ticks until the condition holds.
    bool tickUntil(const std::function<bool()>& condition) {
        return testing::waitUntil([&] {
            const auto tick = spawn(executor, parts().leases().tickAgentRules());
            executor.runUntil([&] { return tick.isDone(); }, 5s);
            return condition();
        }, 20s);
    }
    bool asking() const { return host->view().confirmAgentOff; }

    std::unique_ptr<testing::ChildGroup> claude;
};

TEST_F(WorkloadSettingsAgentTest, OnWhileOnRunsNoTickAndCancelKeepsTheRules) {
    startClaudeUnderEco();
    show();
    host->perform(WorkloadSettings::Act::SetAgentNativeRules{true}, *dashboard);
    EXPECT_EQ(executor.runUntilIdle(), 0u) << "nothing was started";

    click(panel->agentRulesSwitch());
    ASSERT_NE(host->question(), nullptr);
    EXPECT_TRUE(asking());
    EXPECT_TRUE(panel->agentRulesSwitch().value()) << "the switch shows what is stored";
    EXPECT_EQ(host->question()->parentWidget(), dashboard.get());
    click(*host->question()->cancelButton());
    EXPECT_FALSE(asking());
    EXPECT_EQ(saved()["agentNativeRules"], true);
    EXPECT_TRUE(tickUntil([] { return true; }));
    EXPECT_EQ(::sched_getscheduler(claude->pid()), SCHED_IDLE);
}

TEST_F(WorkloadSettingsAgentTest, TheDestructiveAnswerRestoresEveryAgent) {
    startClaudeUnderEco();
    show();
    click(panel->agentRulesSwitch());
    ASSERT_NE(host->question(), nullptr);
    click(*host->question()->destructiveButton());
    EXPECT_FALSE(asking());
    EXPECT_EQ(saved()["agentNativeRules"], false);
    EXPECT_TRUE(runUntil([&] { return ::sched_getscheduler(claude->pid()) == SCHED_OTHER; }));
    EXPECT_TRUE(runUntil([&] { return parts().leases().agentRulesState().value().sessions.empty(); }));
    EXPECT_FALSE(panel->agentRulesSwitch().value());
}

// A popup closes once another window takes input; the question it raised
// stands on the dashboard and stays until it is answered.
TEST_F(WorkloadSettingsPanelTest, TheQuestionOutlivesItsPopover) {
    writeConfig({{"agentNativeRules", true}});
    make();
    WorkloadSettingsPanel* shown = openPopover();
    ASSERT_NE(shown, nullptr);
    QPointer<QWidget> popover = shown->window();

    QTest::mouseClick(&shown->agentRulesSwitch(), Qt::LeftButton);
    settle();
    QPointer<ConfirmDialog> question = host->question();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->parentWidget(), dashboard.get());
    QTest::mouseClick(question.data(), Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    EXPECT_TRUE(!popover || !popover->isVisible());
    ASSERT_TRUE(question && question->isVisible());
    EXPECT_TRUE(host->view().confirmAgentOff);
    EXPECT_EQ(saved()["agentNativeRules"], true);

    question->cancelButton()->click();
    settle();
    EXPECT_FALSE(host->view().confirmAgentOff);
    EXPECT_FALSE(question);
}

} // namespace
} // namespace qvn
