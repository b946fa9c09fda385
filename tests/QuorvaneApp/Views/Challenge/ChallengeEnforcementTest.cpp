// Enforcement end to end: the real Focus controller on virtual time, the Qt
// challenge panel and the workspace stand-in over a private platform root
// with a blocked test app running.

#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"
#include "QuorvaneApp/Views/Challenge/QtChallengePresenter.hpp"
#include "QuorvaneApp/State/FocusController.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "platform/Workspace.hpp"
#include "platform/WorkspaceState.hpp"
#include "support/ChildGroup.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"
#include "support/ProcessWait.hpp"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

// Virtual time is added to this base, so the time the controller and the presenter see moves only
// when a test advances the executor.
constexpr double kEnforcementClockStart = 1'800'000'000;

class ChallengeEnforcement : public testing::PlatformFixture {
protected:
    void TearDown() override {
        // The controller goes first, while the executor behind its clock still exists. Widgets
        // queued for deletion follow, then the launched apps, and the base fixture is torn down
        // last.
        focus.reset();
        // No event loop runs here to carry out deleteLater, so the pending deletions are delivered
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        children.clear();
        PlatformFixture::TearDown();
    }

    void make() {
        const auto clock = [this] {
            return kEnforcementClockStart + std::chrono::duration<double>(executor.now() - TimePoint{}).count();
        };
        FocusController::Setup setup;
        setup.directory = configDir();
        setup.now = clock;
        // The controller and the presenter get copies of one clock, so a grace measured by one and
        // a wait shown by the other agree. The empty braces supply neither of the window hooks.
        setup.makeChallenge = QtChallengePresenter::factory(executor, clock, {});
        focus = std::make_unique<FocusController>(executor, std::move(setup));
        focus->load();
    }
    // Waits until the workspace knows the new process, because the caller needs its bundle
    // identifier. On a timeout the expectation fails and an empty record is returned, which avoids
    // reading an empty optional here.
    platform::RunningApplication launch(const testing::FakeAppBundle& bundle) {
        children.push_back(bundle.launch());
        const pid_t pid = children.back()->pid();
        std::optional<platform::RunningApplication> running;
        EXPECT_TRUE(testing::waitUntil([&] { return (running = workspace.runningApplication(pid)).has_value(); }));
        return running.value_or(platform::RunningApplication{});
    }
    // Only the stored workspace state changes here. The controller reacts once the executor runs,
    // so callers wait with runUntil before they look for an effect.
    void activate(const platform::RunningApplication& app) const {
        platform::WorkspaceState(root()).setFrontmost(app.processIdentifier);
    }
    // Every workspace request, as "<action> <pid>", oldest first.
    std::vector<std::string> requests() const {
        std::vector<std::string> actions;
        // Before the first request there may be no file; it is then read as an empty object and
        // gives an empty list.
        const auto state = nlohmann::json::parse(readRootFile("var/workspace.json").value_or("{}"));
        for (const auto& request : state.value("requests", nlohmann::json::array())) {
            actions.push_back(request["action"].get<std::string>() + " " + std::to_string(request["pid"].get<int>()));
        }
        return actions;
    }
    // Null while no challenge is open, which is how the test tells an open challenge from a closed
    // one. The cast throws if the controller was made with another kind of presenter.
    ChallengePanel* panel() const { return dynamic_cast<QtChallengePresenter&>(focus->challenge->panel()).panel(); }

    ManualExecutor executor;
    platform::Workspace workspace;
    std::vector<std::unique_ptr<testing::ChildGroup>> children;
    std::unique_ptr<FocusController> focus;
};

TEST_F(ChallengeEnforcement, ABlockedAppOpensOnlyByItsAnswersAndBlocksAgainAfterTheGrace) {
    const auto bundle = [this](const std::string& stem) {
        const std::string name = stem + "-" + testing::uniqueSuffix();
        return std::make_unique<testing::FakeAppBundle>(
            root() / "Applications", name,
            testing::plistText("CFBundleIdentifier", "com.example." + name) +
                testing::plistText("CFBundleName", name) + testing::plistText("CFBundleExecutable", name));
    };
    const auto game = bundle("Game");
    const auto other = bundle("Other");
    make();
    const auto gameApp = launch(*game);
    const auto otherApp = launch(*other);
    const std::string id = *gameApp.bundleIdentifier;
    // One app is blocked and the other merely hidden, so bringing the second forward adds a
    // request to the log without opening a challenge.
    focus->shield.config.blockedBundleIds = {id};
    focus->shield.config.hiddenBundleIds = {*otherApp.bundleIdentifier};
    focus->shield.config.graceSeconds = 60;
    focus->shield.config.mathProblems = 3;
    const std::string gamePid = std::to_string(gameApp.processIdentifier);
    const std::string otherPid = std::to_string(otherApp.processIdentifier);

    activate(gameApp);
    ASSERT_TRUE(executor.runUntil([&] { return panel() != nullptr; }));
    EXPECT_EQ(focus->challenge->openKey(), "grant:" + id);
    EXPECT_EQ(requests(), std::vector<std::string>{"hide " + gamePid});
    // Copied, because the open request ends when the challenge is passed and these problems are
    // compared with the next set at the end.
    const MathChallenge first = focus->challenge->openRequest()->math;
    ChallengeView& view = panel()->view();
    for (std::size_t i = 0; i < first.problems.size(); ++i) {
        QTest::keyClicks(view.answerFields()[i], QString::number(first.problems[i].answer()));
    }
    // Passing closes the panel within the click, so view must not be used after this line.
    QTest::mouseClick(&view.submitButton(), Qt::LeftButton);
    EXPECT_EQ(requests(), (std::vector<std::string>{"hide " + gamePid, "unhide " + gamePid, "activate " + gamePid}));
    EXPECT_EQ(panel(), nullptr);
    // Activations arrive in order: once this one is handled, so is the one
    // the pass made, within the grace and before the clock moves.
    activate(otherApp);
    // Hide, unhide and activate make three requests so far; the fourth comes from the activation
    // of the hidden app.
    ASSERT_TRUE(executor.runUntil([&] { return requests().size() == 4; }));

    executor.advance(std::chrono::seconds(59));
    // Called directly rather than through an activation, so the absence of a panel can be checked
    // at once without waiting for something that should not happen.
    focus->enforce(gameApp);
    EXPECT_EQ(panel(), nullptr) << "allowed within the grace";
    EXPECT_EQ(requests().size(), 4u);

    // 59 and 2 make 61 seconds since the pass, just beyond the grace of 60, so the next activation
    // has to be challenged again.
    executor.advance(std::chrono::seconds(2));
    activate(gameApp);
    ASSERT_TRUE(executor.runUntil([&] { return panel() != nullptr; }));
    EXPECT_EQ(focus->challenge->openKey(), "grant:" + id);
    EXPECT_NE(focus->challenge->openRequest()->math, first) << "new problems";
    for (const std::string& request : requests()) {
        // The pid follows the first space: in "hide 4312" the space is at 4, so the text from 5 on
        // is "4312".
        const std::string subject = request.substr(request.find(' ') + 1);
        EXPECT_TRUE(subject == gamePid || subject == otherPid) << "only the test apps are touched: " << request;
    }
}

} // namespace
} // namespace qvn
