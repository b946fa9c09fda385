/*
 * Checks the countdown behind a session as plain state, without timers or a store. The caller
 * passes the time to each call, and advance takes the whole seconds since the last tick off the
 * remaining time and returns true when a timed session runs out. Most tests compare the whole
 * engine, last tick included, so a stray change in one field shows.
 */
#include "QVNCore/KeepAwake/SessionEngine.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A fixed time well after the epoch, so results do not depend on the real clock.
const WallTime t0 = WallTime{} + std::chrono::hours(24 * 365 * 50);

SessionEngine timed(std::int64_t remaining, std::int64_t total) {
    return {SessionKind::timed, remaining, total, t0};
}

TEST(SessionEngine, StartsKeepTheInvariantsOfTheirKind) {
    SessionEngine engine;
    engine.startTimed(600, t0);
    EXPECT_EQ(engine, timed(600, 600));
    // A length of 0 means no end: remaining becomes -1 and total 0.
    engine.startTimed(0, t0);
    EXPECT_EQ(engine, (SessionEngine{SessionKind::forever, -1, 0, t0}));
    engine.stop();
    EXPECT_EQ(engine, SessionEngine{});
    EXPECT_EQ(toString(SessionKind::forever), "forever");
    EXPECT_EQ(parseEnum<SessionKind>("Timed"), std::nullopt);
}

// Saved values may disagree, and restoring repairs them. Remaining 0 is a session that has run
// out, a negative value means forever, and a total of 60 below a remaining 90 is raised to 90.
TEST(SessionEngine, RestoresThePersistedKeys) {
    struct Case {
        bool isAwake;
        std::int64_t remaining;
        std::int64_t total;
        SessionEngine expected;
    };
    const Case cases[] = {
        {false, 90, 90, SessionEngine{}},
        {true, 0, 60, SessionEngine{}},
        {true, -1, 0, {SessionKind::forever, -1, 0, t0}},
        {true, -7, 30, {SessionKind::forever, -1, 0, t0}},
        {true, 90, 60, timed(90, 90)},
        {true, 30, 600, timed(30, 600)},
    };
    for (const auto& c : cases) {
        SessionEngine engine;
        engine.restore(c.isAwake, c.remaining, c.total, t0);
        EXPECT_EQ(engine, c.expected) << c.isAwake << ' ' << c.remaining << ' ' << c.total;
    }
}

// The tick moves by the seconds counted, not to the present time. After 2.6 s it stands at 2 s, so
// calls that come late or early lose no time.
TEST(SessionEngine, CountsWholeSecondsAndCarriesTheFraction) {
    SessionEngine engine = timed(10, 10);
    EXPECT_FALSE(engine.advance(t0 + milliseconds(2600)));
    EXPECT_EQ(engine.remaining, 8);
    EXPECT_EQ(engine.lastTick, t0 + seconds(2));
    // 0.6 s carried plus 0.5 s: one more second.
    EXPECT_FALSE(engine.advance(t0 + milliseconds(3100)));
    EXPECT_EQ(engine.remaining, 7);
    EXPECT_EQ(engine.lastTick, t0 + seconds(3));
}

// The earlier time must not be stored as the tick, or the 30 seconds would be counted when the
// clock returns.
TEST(SessionEngine, IgnoresAClockThatWentBackUntilItCatchesUp) {
    SessionEngine engine = timed(10, 10);
    EXPECT_FALSE(engine.advance(t0 - seconds(30)));
    EXPECT_EQ(engine, timed(10, 10));
    EXPECT_FALSE(engine.advance(t0 + milliseconds(999)));
    EXPECT_EQ(engine, timed(10, 10));
    EXPECT_FALSE(engine.advance(t0 + seconds(1)));
    EXPECT_EQ(engine.remaining, 9);
}

TEST(SessionEngine, RunsOutExactlyOnceAndBecomesIdle) {
    SessionEngine engine = timed(3, 3);
    EXPECT_FALSE(engine.advance(t0 + seconds(2)));
    // One second was left and eight have passed; the surplus is dropped and the engine is idle, so
    // the next call returns false.
    EXPECT_TRUE(engine.advance(t0 + seconds(10)));
    EXPECT_EQ(engine, SessionEngine{});
    EXPECT_FALSE(engine.advance(t0 + seconds(20)));
}

TEST(SessionEngine, ForeverOnlyMovesItsTickAndALostTickIsTakenAsNow) {
    SessionEngine forever{SessionKind::forever, -1, 0, t0};
    EXPECT_FALSE(forever.advance(t0 + seconds(5)));
    EXPECT_EQ(forever, (SessionEngine{SessionKind::forever, -1, 0, t0 + seconds(5)}));

    // Without a last tick there is nothing to measure from, so the first call sets it and takes
    // nothing off.
    SessionEngine withoutTick{SessionKind::timed, 5, 5, std::nullopt};
    EXPECT_FALSE(withoutTick.advance(t0));
    EXPECT_EQ(withoutTick, timed(5, 5));
}

} // namespace
} // namespace qvn
