/*
 * Tests how a change of the app in front is noticed and reported once. FocusTracker decides
 * whether an observation counts as a change; FocusWatcher feeds it from two sides, activation
 * notices and a repeating timer, and calls the handler with the new app. The fake workspace holds
 * the front app and counts reads and deliveries, and the manual executor moves time, so the tests
 * choose which side sees a switch first. The later tests cover restarting, a custom source and
 * destroying the watcher while work is pending.
 */
#include "QVNCore/Services/FocusWatcher.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/Published.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using Front = std::optional<std::string>;

TEST(FocusTrackerTest, ReportsOnlyWhenAKnownAppGivesWay) {
    FocusTracker tracker;
    // Seeding sets the app to compare with and reports nothing, so observing A next is no change.
    tracker.seed("A");
    const struct {
        Front observed;
        bool changed;
    } steps[] = {{"A", false}, {"B", true}, {std::nullopt, true}, {"C", false}, {"A", true}, {"A", false}};
    for (const auto& step : steps) {
        EXPECT_EQ(tracker.update(step.observed), step.changed) << step.observed.value_or("none");
    }

    // An unseeded tracker behaves as if no app were in front, so the first app it sees is not
    // reported. Ids are compared with case, which makes "A" to "a" a change.
    FocusTracker fresh;
    EXPECT_FALSE(fresh.update(std::nullopt));
    EXPECT_FALSE(fresh.update("A"));
    EXPECT_TRUE(fresh.update("a"));
}

// The workspace as a test drives it: who is in front, and activations
// announced on demand. Counts the deliveries so that doubled registrations
// show.
class FakeWorkspace final : public FrontAppWorkspace {
public:
    std::optional<std::string> frontmostBundleId() const override {
        ++reads;
        return front;
    }
    // Wraps the handler to count the call before passing it on. The returned subscription belongs
    // to the watcher, which ends the deliveries by letting go of it.
    Subscription observeActivations(std::function<void()> handler) override {
        return activations_.subscribe([this, handler](const int&) {
            ++deliveries;
            handler();
        });
    }
    // The front app is set before the notice goes out, so a handler that looks at once sees the
    // new app.
    void activate(Front app) {
        front = std::move(app);
        // The number carries no meaning. The same 0 is set each time, so this depends on Published
        // notifying even when the value is unchanged.
        activations_.set(0);
    }

    Front front;
    // Mutable because the read is counted inside a const method.
    mutable int reads = 0;
    int deliveries = 0;

private:
    Published<int> activations_;
};

class FocusWatcherTest : public ::testing::Test {
protected:
    // Polls every 700 ms and records the reported apps. The watcher refers to the fixture's
    // executor and workspace, so it is kept in the test body, where it is destroyed before them.
    std::unique_ptr<FocusWatcher> makeWatcher() {
        auto watcher = std::make_unique<FocusWatcher>(workspace_, executor_, 700ms);
        watcher->setOnChange([this](const Front& front) { changes_.push_back(front); });
        return watcher;
    }

    ManualExecutor executor_;
    FakeWorkspace workspace_;
    std::vector<Front> changes_;
};

TEST_F(FocusWatcherTest, TheAppInFrontAtConstructionIsNoChange) {
    workspace_.front = "com.example.editor";
    const auto watcher = makeWatcher();
    watcher->start();
    EXPECT_EQ(watcher->currentBundleId(), "com.example.editor");
    executor_.advance(10s);
    EXPECT_EQ(changes_, std::vector<Front>{});
}

TEST_F(FocusWatcherTest, ASwitchSeenByTheNotificationAndThePollIsReportedOnce) {
    workspace_.front = "com.example.editor";
    const auto watcher = makeWatcher();
    // The outer optional stays empty if the handler never runs; the inner one would mean that no
    // app is in front.
    std::optional<Front> currentDuringChange;
    // Takes the place of the recording handler that makeWatcher() installed.
    watcher->setOnChange([&](const Front& front) {
        changes_.push_back(front);
        currentDuringChange = watcher->currentBundleId();
    });
    watcher->start();

    workspace_.activate("com.example.chat");
    EXPECT_EQ(changes_, std::vector<Front>{}) << "delivered on the main executor, not inline";
    // Runs the refresh queued by the notice, which reports the switch. The poll after it finds the
    // same app and must stay silent.
    executor_.runUntilIdle();
    executor_.advance(700ms);
    EXPECT_EQ(changes_, std::vector<Front>{"com.example.chat"});
    // The watcher updates its current app before it calls the handler, so a handler that asks gets
    // the new one.
    EXPECT_EQ(currentDuringChange, Front("com.example.chat"));

    // A switch the notification missed: the poll finds it.
    workspace_.front = std::nullopt;
    executor_.advance(700ms);
    EXPECT_EQ(changes_, (std::vector<Front>{"com.example.chat", std::nullopt}));
    EXPECT_EQ(watcher->currentBundleId(), std::nullopt);
}

TEST_F(FocusWatcherTest, StartingTwiceRegistersOnceAndStopThenStartObservesAgain) {
    workspace_.front = "com.example.editor";
    const auto watcher = makeWatcher();
    watcher->start();
    watcher->start();
    workspace_.activate("com.example.chat");
    EXPECT_EQ(workspace_.deliveries, 1);
    executor_.runUntilIdle();
    // Counting from here leaves out the reads made so far, so a second timer would show as an
    // extra read.
    const int readsBefore = workspace_.reads;
    executor_.advance(700ms);
    EXPECT_EQ(workspace_.reads, readsBefore + 1) << "one timer";

    watcher->stop();
    EXPECT_FALSE(watcher->isStarted());
    // Announced while stopped: there is no subscription to deliver it and no timer to find it.
    workspace_.activate("com.example.mail");
    executor_.advance(5s);
    EXPECT_EQ(workspace_.deliveries, 1);
    EXPECT_EQ(changes_, std::vector<Front>{"com.example.chat"});

    // Starting again does not quietly adopt the app now in front, so the switch to mail that was
    // missed is still reported by the first poll.
    watcher->start();
    executor_.advance(700ms);
    EXPECT_EQ(changes_, (std::vector<Front>{"com.example.chat", "com.example.mail"}));
    workspace_.activate("com.example.editor");
    executor_.runUntilIdle();
    EXPECT_EQ(changes_.back(), Front("com.example.editor"));
}

TEST_F(FocusWatcherTest, AGivenSourceIsAskedInsteadOfTheWorkspace) {
    int asked = 0;
    FocusWatcher watcher(workspace_, executor_, 1s, [&] {
        ++asked;
        return Front("com.example.same");
    });
    watcher.setOnChange([this](const Front& front) { changes_.push_back(front); });
    watcher.start();
    workspace_.activate("com.example.other");
    executor_.advance(5s);
    // One question at construction, one for the activation and five polls in 5 seconds at 1 second
    // each make 7.
    EXPECT_EQ(asked, 7);
    EXPECT_EQ(workspace_.reads, 0);
    // Asks the source once more and returns false, as the app is the same as before.
    EXPECT_FALSE(watcher.refresh());
    EXPECT_EQ(changes_, std::vector<Front>{});
}

TEST_F(FocusWatcherTest, ADroppedWatcherIsCalledByNothing) {
    workspace_.front = "com.example.editor";
    auto watcher = makeWatcher();
    watcher->start();
    workspace_.activate("com.example.chat"); // its refresh is now queued
    // The queued refresh must find that its watcher is gone and do nothing. The subscription ends
    // as well, so the next activation is not delivered and the count stays at 1.
    watcher.reset();
    workspace_.activate("com.example.mail");
    executor_.advance(10s);
    EXPECT_EQ(changes_, std::vector<Front>{});
    EXPECT_EQ(workspace_.deliveries, 1);
}

TEST_F(FocusWatcherTest, OnChangeMayDropTheWatcher) {
    workspace_.front = "com.example.editor";
    std::unique_ptr<FocusWatcher> watcher = makeWatcher();
    watcher->setOnChange([&](const Front& front) {
        changes_.push_back(front);
        // Destroys the watcher, and the handler stored in it, while that handler is still running.
        // The watcher must therefore not touch its own members once the call returns, and its
        // timer must not fire again.
        watcher.reset();
    });
    watcher->start();
    workspace_.activate("com.example.chat");
    executor_.advance(5s);
    EXPECT_EQ(watcher, nullptr);
    EXPECT_EQ(changes_, std::vector<Front>{"com.example.chat"});
}

} // namespace
} // namespace qvn
