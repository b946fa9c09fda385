/*
 * Compares the countdown ring's model, its animation flags and its halo with expected values, with
 * no drawing involved. ringModel turns a session snapshot and the reduced-motion flag into
 * progress, texts, glow and scale. ringAnimations and shouldPulse judge the change from one
 * session kind to the next, and must agree on the pulse. The functions are called directly with
 * plain values, so the table rows do not depend on each other or on their order.
 */
#include "QuorvaneApp/State/Timer/CountdownRingModel.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qvn {
namespace {

struct RingCase {
    const char* name;
    SessionSnapshot snapshot;
    double progress;
    const char* centre;
    const char* caption;
    // Only the presence of a glow is compared, not its look.
    bool glow;
};

TEST(CountdownRingModel, DrawsEachSnapshot) {
    // Progress is remaining over total, held within 0 to 1, while the text keeps the real
    // remainder: 5000 of 3600 seconds gives 1 and "1:23:20". A remainder of -5 reads "00:00", and
    // a total of 0 gives progress 0 instead of a division by zero. Hours appear from 3600 seconds
    // on, so 3599 is still "59:59".
    const RingCase cases[] = {
        {"idle", {SessionKind::idle, 0, 0}, 0, "00:00", "ready", false},
        {"half", {SessionKind::timed, 1800, 3600}, 0.5, "30:00", "left", true},
        {"remaining above total", {SessionKind::timed, 5000, 3600}, 1, "1:23:20", "left", true},
        {"overrun", {SessionKind::timed, -5, 3600}, 0, "00:00", "left", true},
        {"no total", {SessionKind::timed, 120, 0}, 0, "02:00", "left", true},
        {"just under an hour", {SessionKind::timed, 3599, 7200}, 3599.0 / 7200, "59:59", "left", true},
        {"an hour", {SessionKind::timed, 3600, 7200}, 0.5, "1:00:00", "left", true},
        {"forever", {SessionKind::forever, -1, 0}, 1, "∞", "forever", true},
    };
    for (const RingCase& c : cases) {
        for (const bool reduced : {false, true}) {
            const RingModel model = ringModel(c.snapshot, reduced);
            EXPECT_DOUBLE_EQ(model.progress, c.progress) << c.name;
            EXPECT_EQ(model.centreText, c.centre) << c.name;
            EXPECT_EQ(model.caption, uiKey(c.caption)) << c.name;
            EXPECT_EQ(model.accessibleLabel, uiKey("Session %1", {c.centre})) << c.name;
            EXPECT_EQ(model.glow.has_value(), c.glow) << c.name << " (the glow follows the kind, reduced or not)";
            // Reduced motion takes away the enlargement but not the glow; an idle ring stays at
            // 1.0 either way.
            EXPECT_DOUBLE_EQ(model.scale, c.glow && !reduced ? 1.03 : 1.0) << c.name << " reduced " << reduced;
        }
    }
}

TEST(CountdownRingModel, PulsesOnlyFromIdleIntoASession) {
    struct PulseCase {
        std::optional<SessionKind> previous;
        SessionKind next;
        bool reduced;
        RingAnimations expected;
    };
    // The third flag is set only when idle turns into a session; timed to forever animates without
    // it. A first reading, an unchanged kind or reduced motion expects the default RingAnimations.
    const PulseCase cases[] = {
        {SessionKind::idle, SessionKind::timed, false, {true, true, true}},
        {SessionKind::idle, SessionKind::forever, false, {true, true, true}},
        {SessionKind::timed, SessionKind::forever, false, {true, true, false}},
        {SessionKind::timed, SessionKind::idle, false, {true, true, false}},
        {std::nullopt, SessionKind::timed, false, {}},
        {SessionKind::timed, SessionKind::timed, false, {}},
        {SessionKind::idle, SessionKind::timed, true, {}},
        {SessionKind::timed, SessionKind::idle, true, {}},
    };
    for (const PulseCase& c : cases) {
        const std::string name = std::string(c.previous ? toString(*c.previous) : "first") + "→" +
                                 std::string(toString(c.next)) + (c.reduced ? " reduced" : "");
        EXPECT_EQ(ringAnimations(c.previous, c.next, c.reduced), c.expected) << name;
        EXPECT_EQ(shouldPulse(c.previous, c.next, c.reduced), c.expected.pulse) << name;
    }
}

TEST(CountdownRingModel, HaloStartsOnTheRingAndFadesAsItGrows) {
    EXPECT_EQ(halo(0), (HaloLook{1, 0.55}));
    EXPECT_EQ(halo(1).opacity, 0);
    // The end scale is compared with a tolerance because 1.3 has no exact binary form.
    EXPECT_DOUBLE_EQ(halo(1).scale, 1.3);
}

} // namespace
} // namespace qvn
