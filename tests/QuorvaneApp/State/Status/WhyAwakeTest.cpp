// The "Awake because" card: remaining times, the sections with their
// dividers, the refusal, the holder that also waits and the texts without
// a holder.

#include "QuorvaneApp/State/Status/WhyAwake.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qvn {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kNow = 1'797'227'574;
// The clock stands 400 ms past a whole second, so the texts must count from the whole second. With
// 1500 s left, subtracting the fraction would leave 1499.6 s and read 24m instead of 25m.
const std::chrono::system_clock::time_point kNowPoint = std::chrono::system_clock::time_point{} + std::chrono::seconds(kNow) + 400ms;

// The creation time is set back so that it plus the 1800 s lifetime ends exactly secondsLeft after
// kNow. A negative value gives an intent that has already run out.
AgentIntent intent(std::string id, AgentTaskState state, std::int64_t secondsLeft = 1500,
                   std::optional<std::string> reason = std::nullopt) {
    AgentIntent made;
    made.id = std::move(id);
    made.project = "/Users/mira/" + made.id;
    made.state = state;
    made.ttlSeconds = 1800;
    made.createdAt = kNow - 1800 + secondsLeft;
    made.reason = std::move(reason);
    return made;
}

SessionSnapshot timed(std::int64_t remaining) { return {SessionKind::timed, remaining, 3600}; }

// The outline of a section, so that whole views can be compared in one expectation. Row ids and
// details are left out and are checked separately where they matter.
struct Shape {
    bool divider;
    std::optional<std::string> label;
    std::vector<std::string> titles;
    bool operator==(const Shape&) const = default;
};

std::vector<Shape> shapes(const WhyAwakeView& view) {
    std::vector<Shape> result;
    for (const WhyAwakeSection& section : view.sections) {
        // A section without a label stays nullopt here, distinct from one whose label is empty.
        Shape shape{section.dividerAbove, section.label ? std::optional(section.label->text) : std::nullopt, {}};
        for (const LeaseRow& row : section.rows) shape.titles.push_back(row.title);
        result.push_back(shape);
    }
    return result;
}

TEST(WhyAwakeTest, CompactRemainingAcrossItsBands) {
    // Units are cut, not rounded, so 3599 reads 59m. Minutes are dropped when they are 0, and
    // hours never turn into days: 86400 is 24h. Negative values read 0s, down to the smallest
    // integer, where merely flipping the sign would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0s"},   {59, "59s"},    {60, "1m"},       {3599, "59m"}, {3600, "1h"},
        {3660, "1h 1m"}, {7260, "2h 1m"}, {86400, "24h"}, {-5, "0s"},
        {std::numeric_limits<std::int64_t>::min(), "0s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(compactRemaining(seconds), text) << seconds;
}

TEST(WhyAwakeTest, SessionAndLeaseRemainingTexts) {
    EXPECT_EQ(sessionRemainingText({SessionKind::forever, -1, 0}), "Until you stop it");
    // From one minute on the seconds are no longer shown, so 90 s reads 1m.
    EXPECT_EQ(sessionRemainingText(timed(90)), "1m left");
    EXPECT_EQ(leaseDetail(intent("a", AgentTaskState::running, 1500, "build and test"), kNowPoint),
              "Running · 25m left · build and test");
    // An empty reason is dropped together with its separator, like a missing one.
    EXPECT_EQ(leaseDetail(intent("a", AgentTaskState::waitingResource, 59, ""), kNowPoint),
              "Waiting for local work · 59s left");
    // This intent ran out 30 seconds ago; the time left stops at 0 instead of going negative.
    EXPECT_EQ(leaseDetail(intent("a", AgentTaskState::finished, -30), kNowPoint), "Finished · 0s left");
}

TEST(WhyAwakeTest, ADeclarationNearTheEndOfTimeReadsAsAVeryLongTimeLeft) {
    AgentIntent far = intent("far", AgentTaskState::running);
    // Creation time plus lifetime would exceed the 64-bit range, so the end has to stop at the
    // largest value. That value minus kNow is 2562047787515985 hours and 2233 seconds, and 2233
    // seconds are cut to 37m.
    far.createdAt = std::numeric_limits<std::int64_t>::max() - 10;
    far.ttlSeconds = 604800;
    EXPECT_EQ(leaseDetail(far, kNowPoint), "Running · 2562047787515985h 37m left");
}

TEST(WhyAwakeTest, SleepNowFollowsTheSessionAndTheActiveLease) {
    struct Case {
        SessionSnapshot session;
        bool leaseActive;
        bool enabled;
    };
    const Case cases[] = {
        {{}, false, false},
        {{}, true, true},
        {timed(90), false, true},
        {{SessionKind::forever, -1, 0}, false, true},
    };
    for (const Case& each : cases) {
        const WhyAwakeView view = whyAwakeView({each.session, each.leaseActive, {}, std::nullopt, kNowPoint});
        EXPECT_EQ(view.sleepNowEnabled, each.enabled);
        // The summary is empty in all four cases, so the lease flag alone enables the button but
        // adds no section.
        EXPECT_EQ(view.sections.empty(), !each.session.isActive()) << "the session row only with a session";
    }
}

TEST(WhyAwakeTest, RefusalShowsTheReasonOrTheHelpersSilenceAndNothingWhileTheLeaseHolds) {
    // One intent holds the lease. Passed with the active flag false it means that a lease was
    // asked for but is not in effect, which is what brings up the refusal row.
    const WakeLeaseSummary holding({intent("a", AgentTaskState::running)}, {}, {});
    // An empty reason is treated like a missing one, so the row always has a detail to show.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "The helper did not confirm it."},
        {"", "The helper did not confirm it."},
        {"battery critical", "battery critical"},
    };
    for (const auto& [reason, text] : cases) {
        const WhyAwakeView view = whyAwakeView({{}, false, holding, reason, kNowPoint});
        ASSERT_FALSE(view.sections.empty());
        ASSERT_EQ(view.sections[0].rows.size(), 1u);
        EXPECT_EQ(view.sections[0].rows[0].title, "Lease requested but not effective");
        EXPECT_EQ(view.sections[0].rows[0].detail, text);
    }
    // The reason is still passed here, but the active flag decides: only the holder's section is
    // left.
    const WhyAwakeView active = whyAwakeView({{}, true, holding, "battery critical", kNowPoint});
    EXPECT_EQ(shapes(active), (std::vector<Shape>{{false, "Agent leases", {"a"}}}));
}

TEST(WhyAwakeTest, DividersStandAboveRefusalAndHoldersOnlyUnderTheSessionRow) {
    // One intent in each group, so that every kind of section appears and the two views differ
    // only by the session row.
    const WakeLeaseSummary summary({intent("hold", AgentTaskState::running)}, {intent("ask", AgentTaskState::waitingUser)},
                                   {intent("wait", AgentTaskState::waitingResource)});
    // Without a session the refusal comes first, and neither it nor the holders get a divider. The
    // two waiting sections have theirs in both views.
    EXPECT_EQ(shapes(whyAwakeView({{}, false, summary, std::nullopt, kNowPoint})),
              (std::vector<Shape>{{false, std::nullopt, {"Lease requested but not effective"}},
                                  {false, "Agent leases", {"hold"}},
                                  {true, "Waiting for you", {"ask"}},
                                  {true, "Waiting for local work", {"wait"}}}));
    EXPECT_EQ(shapes(whyAwakeView({timed(90), false, summary, std::nullopt, kNowPoint})),
              (std::vector<Shape>{{false, std::nullopt, {"You started keep-awake"}},
                                  {true, std::nullopt, {"Lease requested but not effective"}},
                                  {true, "Agent leases", {"hold"}},
                                  {true, "Waiting for you", {"ask"}},
                                  {true, "Waiting for local work", {"wait"}}}));
}

TEST(WhyAwakeTest, AHolderThatAlsoWaitsIsListedOnlyAmongTheHolders) {
    const AgentIntent both = intent("both", AgentTaskState::waitingResource);
    // The same intent is given as holder and as waiting; the other one shows that the waiting list
    // is filtered, not dropped.
    const WakeLeaseSummary summary({both}, {}, {both, intent("other", AgentTaskState::waitingResource)});
    const WhyAwakeView view = whyAwakeView({{}, true, summary, std::nullopt, kNowPoint});
    EXPECT_EQ(shapes(view), (std::vector<Shape>{{false, "Agent leases", {"both"}},
                                                {true, "Waiting for local work", {"other"}}}));
    EXPECT_EQ(view.sections[0].rows[0].id, "both");
    EXPECT_EQ(view.noLeases, std::nullopt);

    // Once its only entry is filtered out, the waiting section must vanish with its label and
    // divider instead of standing empty.
    const WhyAwakeView onlyBoth = whyAwakeView({{}, true, WakeLeaseSummary({both}, {}, {both}), std::nullopt, kNowPoint});
    EXPECT_EQ(shapes(onlyBoth), (std::vector<Shape>{{false, "Agent leases", {"both"}}}));
}

TEST(WhyAwakeTest, WithoutHoldersTheNoLeaseTextSaysWhetherAnyoneWaits) {
    // Waiting for the user and waiting for local work both select the longer text; only a summary
    // without any intent gets the short one.
    const std::pair<WakeLeaseSummary, const char*> cases[] = {
        {{}, "No agent leases"},
        {WakeLeaseSummary({}, {intent("ask", AgentTaskState::waitingUser)}, {}),
         "No agent leases — no task is holding the Mac awake."},
        {WakeLeaseSummary({}, {}, {intent("wait", AgentTaskState::waitingResource)}),
         "No agent leases — no task is holding the Mac awake."},
    };
    for (const auto& [summary, text] : cases) {
        const WhyAwakeView view = whyAwakeView({{}, false, summary, std::nullopt, kNowPoint});
        // Stops the test before an empty optional is dereferenced in the next line.
        ASSERT_TRUE(view.noLeases.has_value());
        EXPECT_EQ(*view.noLeases, uiKey(text));
    }
}

} // namespace
} // namespace qvn
