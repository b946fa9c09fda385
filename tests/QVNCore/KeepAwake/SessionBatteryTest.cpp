/*
 * Checks what a session or lease does as the battery runs down: warnings at set thresholds, then
 * at 2 % a critical notice, a grace period or the return of sleep. A test sets the fake power
 * reading, advances the clock to the next check, and compares the notices, the store's state and
 * the commands sent to the helper. DISABLE keeps the Mac awake, ENABLE gives sleep back and
 * SLEEPNOW puts it to sleep. The settings for protection, forced sleep and grace decide which path
 * is taken.
 */
#include "support/SessionStoreFixture.hpp"
#include "QVNCore/Support/Log.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

using Strings = std::vector<std::string>;

const std::string kDash = "\xE2\x80\x94";

// Battery checks run on every fifth tick of a session or a live lease.
class SessionBatteryTest : public testing::SessionStoreFixture {
protected:
    void SetUp() override {
        SessionStoreFixture::SetUp();
        // The grace period in these tests ends 30 seconds after it begins.
        makeStore(30);
    }

    void onBattery(std::int64_t percent) { power->current = {false, percent}; }
    void nextCheck() { advanceSeconds(5); }
    // Earlier notices are cleared first, so the result holds what this one check posted, and
    // posted[0] is its first notice.
    Strings titlesAfterCheck() {
        notifier->posted.clear();
        nextCheck();
        return notifier->titles();
    }
};

TEST_F(SessionBatteryTest, WarnsOnceForEachThresholdUntilTheBatteryRecovers) {
    store().setBatteryWarnPercents({20, 10});
    run(store().startForever());
    onBattery(50);
    EXPECT_EQ(titlesAfterCheck(), Strings{});
    onBattery(15);
    EXPECT_EQ(titlesAfterCheck(), Strings{"Battery 15%"});
    EXPECT_EQ(notifier->posted[0].second, "Plug in soon " + kDash + " the Mac will protect itself at 2%.");
    onBattery(8);
    EXPECT_EQ(titlesAfterCheck(), Strings{"Battery 8%"});
    onBattery(7);
    EXPECT_EQ(titlesAfterCheck(), Strings{});
    // External power posts nothing but arms both thresholds again, though the charge is still 7 %.
    // That is why the next drop to 9 % warns twice.
    power->current = {true, 7};
    EXPECT_EQ(titlesAfterCheck(), Strings{});
    // A drop past both thresholds at once warns for each of them.
    onBattery(9);
    EXPECT_EQ(titlesAfterCheck(), (Strings{"Battery 9%", "Battery 9%"}));
    EXPECT_TRUE(store().engine().isActive());
}

// A failed notice is not tried again at the next check, which would otherwise repeat it every five
// seconds.
TEST_F(SessionBatteryTest, ANoticeThatCannotBeShownCountsAsAnnounced) {
    notifier->failing = true;
    run(store().startForever());
    onBattery(3);
    EXPECT_EQ(titlesAfterCheck(), Strings{"Battery 3%"});
    EXPECT_EQ(titlesAfterCheck(), Strings{});
}

TEST_F(SessionBatteryTest, WithoutProtectionTheCriticalNoticeComesOnceAndTheSessionGoesOn) {
    store().setBatteryWarnPercents({});
    store().setBatteryProtect(false);
    run(store().startForever());
    onBattery(2);
    EXPECT_EQ(titlesAfterCheck(), Strings{"Battery critical " + kDash + " 2%"});
    EXPECT_EQ(notifier->posted[0].second, "Automatic sleep protection is off. Plug in now.");
    EXPECT_EQ(titlesAfterCheck(), Strings{});
    EXPECT_TRUE(store().engine().isActive());
    EXPECT_EQ(helper->count("ENABLE"), 0u);
}

TEST_F(SessionBatteryTest, WithoutForcedSleepSleepIsGivenBackAtOnce) {
    run(store().startForever());
    onBattery(2);
    const RecordingLogSink logged;
    EXPECT_EQ(titlesAfterCheck(), Strings{"Battery critical " + kDash + " restoring sleep"});
    EXPECT_EQ(logged.text(), "[QVN] session stopped: critical battery\n");
    EXPECT_FALSE(store().engine().isActive());
    // The first DISABLE comes from the start and the second from the fifth tick, which renews it
    // before the battery check ends the session.
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "DISABLE", "ENABLE"}));
}

// Starts each test inside a running grace period: forced sleep and grace are on, and the first
// check at 2 % has opened it. The commands sent so far are cleared, so tests count from this
// point.
class SessionGraceTest : public SessionBatteryTest {
protected:
    void SetUp() override {
        SessionBatteryTest::SetUp();
        store().setForceSleep(true);
        store().setSleepGrace(true);
        run(store().startForever());
        onBattery(2);
        EXPECT_EQ(titlesAfterCheck(), Strings{"Battery critical " + kDash + " 60 seconds"});
        EXPECT_EQ(notifier->posted[0].second, "Plug in within 60 seconds or the Mac will sleep to protect its data.");
        EXPECT_TRUE(store().graceActive());
        helper->clearCommands();
    }
};

TEST_F(SessionGraceTest, AChargerInTimeEndsTheGracePeriodAndTheSessionGoesOn) {
    power->current = {true, 2};
    EXPECT_EQ(titlesAfterCheck(), Strings{"Power restored"});
    EXPECT_EQ(notifier->posted[0].second, "Charger detected in time " + kDash + " staying awake.");
    EXPECT_FALSE(store().graceActive());
    EXPECT_EQ(titlesAfterCheck(), Strings{});
    // This goes well past the end of the grace period, to show that its timer no longer fires.
    advanceSeconds(60);
    EXPECT_TRUE(store().engine().isActive());
    EXPECT_EQ(helper->count("ENABLE"), 0u);
}

// Still on battery, 4 % is enough to end the period, with a different text from that of a charger.
TEST_F(SessionGraceTest, ABatteryRisingAboveTwoPercentAlsoEndsIt) {
    onBattery(4);
    EXPECT_EQ(titlesAfterCheck(), Strings{"Power restored"});
    EXPECT_EQ(notifier->posted[0].second, "Charger detected " + kDash + " sleep keep-awake continues.");
    EXPECT_FALSE(store().graceActive());
}

TEST_F(SessionGraceTest, NoChargerPutsTheMacToSleepWhenTheGracePeriodEnds) {
    notifier->posted.clear();
    const RecordingLogSink logged;
    // The checks during the grace period announce nothing new.
    advanceSeconds(29);
    EXPECT_TRUE(notifier->posted.empty());
    EXPECT_TRUE(store().graceActive());
    advanceSeconds(1);
    EXPECT_EQ(logged.text(), "[QVN] session stopped: critical battery\n");
    EXPECT_EQ(notifier->titles(), Strings{"Battery critical " + kDash + " sleeping now"});
    EXPECT_EQ(notifier->posted[0].second, "No charger in 60 seconds. The Mac is sleeping to protect its data.");
    EXPECT_FALSE(store().engine().isActive());
    EXPECT_FALSE(store().graceActive());
    EXPECT_TRUE(store().leasesOverriddenUntilNextManualStart());
    // Checks at 5, 10, 15, 20 and 25 seconds each renew DISABLE, which makes five. At 30 seconds
    // sleep is given back before the Mac is told to sleep.
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "DISABLE", "DISABLE", "DISABLE", "DISABLE", "ENABLE",
                                           "SLEEPNOW"}));
}

// The expired pointer shows that the pending grace timer does not keep the store alive, and the
// empty queue that the timer went with it.
TEST_F(SessionGraceTest, AStoreDroppedDuringTheGracePeriodSendsNothing) {
    const std::weak_ptr<SessionStore> dropped = dropStore();
    EXPECT_TRUE(dropped.expired());
    advanceSeconds(60);
    EXPECT_EQ(helper->commands(), Strings{});
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(SessionGraceTest, TurningForcedSleepOffCancelsItSilently) {
    store().setForceSleep(false);
    EXPECT_FALSE(store().graceActive());
    // Still critical and now without a grace period: sleep is given back.
    const RecordingLogSink logged;
    // The critical notice was already posted when the grace period began, so the session ends
    // without another.
    EXPECT_EQ(titlesAfterCheck(), Strings{});
    EXPECT_FALSE(store().engine().isActive());
    EXPECT_EQ(helper->count("SLEEPNOW"), 0u);
}

// Turning protection off applies to sessions the user started. A lease alone is still ended at the
// first critical check, with no grace period even though it is switched on, and forced sleep
// follows at once.
TEST_F(SessionBatteryTest, ALeaseAloneIsAlwaysProtectedWithoutGrace) {
    store().setBatteryProtect(false);
    store().setForceSleep(true);
    store().setSleepGrace(true);
    ASSERT_TRUE(run(store().setAgentLeaseActive(true)).result().effective);
    onBattery(1);
    const RecordingLogSink logged;
    EXPECT_EQ(titlesAfterCheck(), Strings{"Battery critical " + kDash + " 1%"});
    EXPECT_FALSE(store().agentLeaseActive());
    EXPECT_TRUE(store().leasesOverriddenUntilNextManualStart());
    EXPECT_FALSE(store().graceActive());
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "DISABLE", "ENABLE", "SLEEPNOW"}));
}

} // namespace
} // namespace qvn
