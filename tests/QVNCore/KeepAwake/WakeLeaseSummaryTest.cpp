/*
 * Checks how agent intents are sorted, for a given moment, into those that hold the machine awake,
 * those waiting for the user and those waiting for a resource. The moment is passed in and every
 * creation time is counted from one constant, so the real clock plays no part. The lists are
 * compared by id and in order, and the machine is to be kept awake exactly when the holders' list
 * is not empty.
 */
#include "QVNCore/KeepAwake/WakeLeaseSummary.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

constexpr std::int64_t kSummaryNow = 1'767'225'600;

std::chrono::system_clock::time_point at(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// The lifetime is fixed at 600 s, so an intent with the default creation time is 10 s old and has
// 590 s left.
AgentIntent intent(std::string id, AgentTaskState state, bool wakeLease, std::int64_t createdAt = kSummaryNow - 10) {
    AgentIntent made;
    made.id = std::move(id);
    made.rootPid = 4242;
    made.ttlSeconds = 600;
    made.state = state;
    made.wakeLease = wakeLease;
    made.createdAt = createdAt;
    return made;
}

std::vector<std::string> holderIds(const std::vector<AgentIntent>& intents) {
    std::vector<std::string> ids;
    for (const auto& one : intents) ids.push_back(one.id);
    return ids;
}

using Ids = std::vector<std::string>;

TEST(WakeLeaseSummary, EmptyInputKeepsNothingAwake) {
    const WakeLeaseSummary summary = WakeLease::summarize({}, at(kSummaryNow));
    EXPECT_EQ(summary, WakeLeaseSummary());
    EXPECT_FALSE(summary.shouldKeepAwake());
    EXPECT_TRUE(summary.holders().empty() && summary.waitingForUser().empty() &&
                summary.waitingForResource().empty());
}

TEST(WakeLeaseSummary, StatesAndLeasesSortIntoTheirLists) {
    using S = AgentTaskState;
    // Only running and waitingResource intents with a lease become holders, so res-lease is in two
    // lists. The waiting lists take intents with or without a lease, and finished ones appear
    // nowhere. All are equally old, so ids decide the order and res-lease comes before run-lease.
    const std::vector<AgentIntent> intents{
        intent("run-lease", S::running, true),       intent("run-plain", S::running, false),
        intent("user-lease", S::waitingUser, true),  intent("user-plain", S::waitingUser, false),
        intent("res-lease", S::waitingResource, true), intent("res-plain", S::waitingResource, false),
        intent("done-lease", S::finished, true),     intent("done-plain", S::finished, false),
    };
    const WakeLeaseSummary summary = WakeLease::summarize(intents, at(kSummaryNow));
    EXPECT_EQ(holderIds(summary.holders()), (Ids{"res-lease", "run-lease"}));
    EXPECT_EQ(holderIds(summary.waitingForUser()), (Ids{"user-lease", "user-plain"}));
    EXPECT_EQ(holderIds(summary.waitingForResource()), (Ids{"res-lease", "res-plain"}));
    EXPECT_TRUE(summary.shouldKeepAwake());
}

TEST(WakeLeaseSummary, WaitingForTheUserHoldsNoLease) {
    const auto summary = WakeLease::summarize({intent("u", AgentTaskState::waitingUser, true)}, at(kSummaryNow));
    EXPECT_FALSE(summary.shouldKeepAwake());
    EXPECT_EQ(holderIds(summary.waitingForUser()), (Ids{"u"}));
}

TEST(WakeLeaseSummary, LeaseEndsAtItsExpiry) {
    // Created 600 s ago with a lifetime of 600 s, it ends exactly now. At that second it is
    // already out of the waiting list as well as the holders; one second earlier it is in both.
    const AgentIntent ending = intent("r", AgentTaskState::waitingResource, true, kSummaryNow - 600);
    const auto atEnd = WakeLease::summarize({ending}, at(kSummaryNow));
    EXPECT_EQ(atEnd, WakeLeaseSummary());
    const auto secondBefore = WakeLease::summarize({ending}, at(kSummaryNow - 1));
    EXPECT_EQ(holderIds(secondBefore.holders()), (Ids{"r"}));
    EXPECT_EQ(holderIds(secondBefore.waitingForResource()), (Ids{"r"}));
    // A fraction of a second still belongs to the whole second before it.
    const auto almost = WakeLease::summarize({ending}, at(kSummaryNow) - std::chrono::milliseconds(1));
    EXPECT_TRUE(almost.shouldKeepAwake());
}

TEST(WakeLeaseSummary, OrderedByCreationThenIdAndDuplicatesKept) {
    const AgentIntent c = intent("c", AgentTaskState::running, true, kSummaryNow - 100);
    const AgentIntent b = intent("b", AgentTaskState::running, true, kSummaryNow - 300);
    const AgentIntent a = intent("a", AgentTaskState::running, true, kSummaryNow - 300);
    // a and b are equally old and so ordered by id, and c, created 200 s later, follows. It was
    // passed twice and stays twice.
    const auto summary = WakeLease::summarize({c, b, a, c}, at(kSummaryNow));
    EXPECT_EQ(holderIds(summary.holders()), (Ids{"a", "b", "c", "c"}));
    EXPECT_EQ(summary.holders()[2], summary.holders()[3]);
    EXPECT_EQ(WakeLease::summarize({c, b, a, c}, at(kSummaryNow)), summary);
    EXPECT_NE(WakeLease::summarize({c, b, a}, at(kSummaryNow)), summary);
}

TEST(WakeLeaseSummary, FlagFollowsTheHolders) {
    // The constructor takes its lists as given: even a finished intent without a lease counts once
    // it is among the holders.
    EXPECT_TRUE(WakeLeaseSummary({intent("x", AgentTaskState::finished, false)}, {}, {}).shouldKeepAwake());
    EXPECT_FALSE(WakeLeaseSummary({}, {intent("x", AgentTaskState::waitingUser, true)}, {}).shouldKeepAwake());
}

} // namespace
} // namespace qvn
