/*
 * Checks how a store grants, refuses, retries and releases an agent lease, which disables sleep
 * through the helper without a manual session. Each test asks for a lease, moves time forward with
 * advanceSeconds(), and compares the outcome with the commands the helper received. The outcome
 * says whether the lease is in effect and may carry a reason; agentLeaseActive() says whether it
 * is still recorded, and the two can differ. A running session, an earlier stop or a failing
 * helper keeps a recorded lease waiting until a session ends or a fifth tick brings it into
 * effect.
 */
#include "support/SessionStoreFixture.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kLeaseRefusal = "sudo: a password is required";

class SessionLeaseTest : public testing::SessionStoreFixture {
protected:
    void SetUp() override {
        SessionStoreFixture::SetUp();
        makeStore();
    }

    // Runs the request to its end, so it suits calls that finish without waiting; a request stuck
    // on a held helper command goes through spawn() instead.
    AgentLeaseOutcome lease(bool active) { return run(store().setAgentLeaseActive(active)).result(); }
};

TEST_F(SessionLeaseTest, ALeaseHoldsTheMacAwakeWithoutASessionUntilReleased) {
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{true, std::nullopt}));
    EXPECT_EQ(helper->commands(), Strings{"DISABLE"});
    EXPECT_FALSE(store().engine().isActive());
    EXPECT_FALSE(display->isDisplayAwake());

    // Ticking for the lease alone: DISABLE again and a battery check every fifth tick.
    advanceSeconds(5);
    EXPECT_EQ(helper->count("DISABLE"), 2u);
    // One read when the lease is granted and one on the fifth tick make two; the DISABLE count
    // adds up the same way.
    EXPECT_EQ(power->reads, 2);

    EXPECT_EQ(lease(false), (AgentLeaseOutcome{false, std::nullopt}));
    EXPECT_EQ(helper->commands().back(), "ENABLE");
    helper->clearCommands();
    advanceSeconds(10);
    EXPECT_TRUE(helper->commands().empty());
}

TEST_F(SessionLeaseTest, ALeaseDeclaredDuringAFailingStartKeepsRetryingAfterIt) {
    helper->hold("DISABLE");
    helper->fail("DISABLE", kLeaseRefusal);
    const auto starting = spawn(executor, store().start(600));
    executor.runUntilIdle();
    // The pending start already counts as a session, so the lease is recorded but not in effect;
    // the ticks pick it up once the start has failed.
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{false, "manual session active"}));
    helper->release();
    executor.runUntilIdle();
    ASSERT_TRUE(starting.isDone());
    EXPECT_FALSE(store().engine().isActive());

    helper->succeed("DISABLE");
    helper->clearCommands();
    advanceSeconds(5);
    EXPECT_EQ(helper->commands(), Strings{"DISABLE"});
    EXPECT_FALSE(store().lastError());
}

TEST_F(SessionLeaseTest, ALeaseIsRefusedOnACriticalBatteryAndGrantedAboveIt) {
    struct Case {
        PowerSnapshot power;
        AgentLeaseOutcome outcome;
        Strings commands;
    };
    const Case cases[] = {
        {{false, 2}, {false, "battery critical"}, {}},
        {{false, 3}, {true, std::nullopt}, {"DISABLE"}},
        {{true, std::nullopt}, {true, std::nullopt}, {"DISABLE"}},
        {{false, std::nullopt}, {true, std::nullopt}, {"DISABLE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.power.onAC) + " " + std::to_string(c.power.percent.value_or(-1)));
        makeStore();
        helper->clearCommands();
        power->current = c.power;
        EXPECT_EQ(lease(true), c.outcome);
        EXPECT_EQ(helper->commands(), c.commands);
        EXPECT_EQ(store().agentLeaseActive(), c.outcome.effective);
        // A critical battery does more than refuse: the lease is not recorded, and the same
        // override is set that a stop leaves. At 2 percent the lease is refused, at 3 it is
        // granted, and an unknown percentage does not block it.
        EXPECT_EQ(store().leasesOverriddenUntilNextManualStart(), !c.outcome.effective);
    }
}

TEST_F(SessionLeaseTest, ALeaseDuringASessionTakesOverWhenTheSessionRunsOut) {
    run(store().start(3));
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{false, "manual session active"}));
    EXPECT_EQ(helper->commands(), Strings{"DISABLE"});

    advanceSeconds(3);
    // No ENABLE between the session and the lease.
    EXPECT_EQ(helper->commands(), Strings{"DISABLE"});
    EXPECT_FALSE(store().engine().isActive());
    EXPECT_FALSE(display->isDisplayAwake());
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{true, std::nullopt}));
    // tickCount kept counting: ticks 1 and 2 of the session, then 3 to 5.
    advanceSeconds(3);
    // The first DISABLE came from start() and the second from the fifth counted tick; the tick
    // that ended the session was not counted, and the repeated lease request sent nothing.
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "DISABLE"}));
}

TEST_F(SessionLeaseTest, AfterAStopLeasesAreIgnoredUntilTheNextManualStart) {
    run(store().stop(""));
    helper->clearCommands();
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{false, "sleep now override"}));
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{false, "sleep now override"}));
    EXPECT_TRUE(helper->commands().empty());
    EXPECT_TRUE(store().agentLeaseActive());

    // A manual start lifts the override, and the lease recorded before it needs no new request.
    run(store().start(2));
    EXPECT_FALSE(store().leasesOverriddenUntilNextManualStart());
    advanceSeconds(2);
    // The recorded lease is live again: the session's end hands sleep to it.
    EXPECT_EQ(helper->commands(), Strings{"DISABLE"});
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{true, std::nullopt}));
}

TEST_F(SessionLeaseTest, AFailedActivationKeepsTheLeaseWantedAndRetriesIt) {
    helper->fail("DISABLE", kLeaseRefusal);
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{false, kLeaseRefusal}));
    EXPECT_EQ(store().lastError(), kLeaseRefusal);
    EXPECT_TRUE(store().agentLeaseActive());
    EXPECT_EQ(published.size(), 1u);

    // Asking again sends nothing and reports the same error.
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{false, kLeaseRefusal}));
    EXPECT_EQ(helper->count("DISABLE"), 1u);

    helper->succeed("DISABLE");
    advanceSeconds(5);
    EXPECT_FALSE(store().lastError());
    EXPECT_EQ(lease(true), (AgentLeaseOutcome{true, std::nullopt}));
}

TEST_F(SessionLeaseTest, AReleaseDuringAnActivationEndsWithSleepGivenBack) {
    helper->hold("DISABLE");
    const auto activating = spawn(executor, store().setAgentLeaseActive(true));
    executor.runUntilIdle();
    const auto releasing = spawn(executor, store().setAgentLeaseActive(false));
    executor.runUntilIdle();
    helper->release();
    executor.runUntilIdle();

    EXPECT_EQ(activating.result(), (AgentLeaseOutcome{false, std::nullopt}));
    EXPECT_EQ(releasing.result(), (AgentLeaseOutcome{false, std::nullopt}));
    // The release sends its ENABLE while DISABLE is still held. Once that returns, the activation
    // finds the lease gone and sends ENABLE again, because the late DISABLE may have been carried
    // out last.
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE", "ENABLE"}));
    helper->clearCommands();
    advanceSeconds(10);
    EXPECT_TRUE(helper->commands().empty());
}

TEST_F(SessionLeaseTest, ShutdownGivesSleepBackForALease) {
    lease(true);
    run(store().shutdown());
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE"}));
    // The override stays set after the quit, so a lease asked for later is not granted.
    EXPECT_TRUE(store().leasesOverriddenUntilNextManualStart());
}

} // namespace
} // namespace qvn
