/*
 * Table-driven checks of how a low battery is handled: first the action picked from a power
 * reading and three flags, then the wording of the notices. Each row holds the inputs and the
 * expected outcome, and a loop compares them, so a new case is one more row. The rows share no
 * state and may stand in any order.
 */
#include "QVNCore/KeepAwake/BatteryGuard.hpp"
#include "QVNCore/KeepAwake/BatteryNotice.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(BatteryGuard, ActsOnlyOnAKnownCriticalBatteryWhenProtecting) {
    using A = BatteryAction;
    // The readings sit on both sides of the limit: 2% is acted on and 3% is not. The charging
    // reading is at 1%, so being on AC is what keeps it from counting, and the unknown one has no
    // percentage at all.
    const PowerSnapshot battery2{false, 2}, battery3{false, 3}, charging1{true, 1}, unknown{false, std::nullopt};
    struct Case {
        PowerSnapshot power;
        bool protect, graceEnabled, graceActive;
        BatteryAction expected;
    };
    // At 2% with protection on, no grace means restoring at once, an unused grace is begun, and a
    // running one gives none, so repeated evaluation does not begin it again. A running grace is
    // cancelled when protection goes off or the battery reads 3%.
    const Case cases[] = {
        {battery2, true, false, false, A::restoreNow},
        {battery2, true, true, false, A::beginGrace},
        {battery2, true, true, true, A::none},
        {battery2, false, true, false, A::none},
        {battery2, false, true, true, A::cancelGrace},
        {battery3, true, true, true, A::cancelGrace},
        {battery3, true, true, false, A::none},
        {charging1, true, false, false, A::none},
        {unknown, true, false, false, A::none},
    };
    for (const auto& c : cases) {
        // The streamed text identifies the failing row; an unknown percentage prints as -1, which
        // no real reading in the table uses.
        EXPECT_EQ(BatteryGuard::evaluate(c.power, c.protect, c.graceEnabled, c.graceActive), c.expected)
            << c.power.onAC << ' ' << c.power.percent.value_or(-1) << ' ' << c.protect << c.graceEnabled
            << c.graceActive;
    }
}

TEST(BatteryNoticeBuilder, BuildsEveryText) {
    using namespace BatteryNoticeBuilder;
    const std::string dash = "\xE2\x80\x94";
    // For critical, the first flag being off yields the "protection is off" text even with both
    // others on. With it on, the second flag chooses between sleeping the Mac and restoring sleep,
    // and the third, shown with the second on, selects the 60-second wording.
    const std::pair<BatteryNotice, BatteryNotice> cases[] = {
        {warning(15, true), {"Battery 15%", "Plug in soon " + dash + " the Mac will protect itself at 2%.", false}},
        {warning(8, false), {"Battery 8%", "Plug in soon " + dash + " automatic sleep protection is off.", false}},
        {critical(2, false, true, true),
         {"Battery critical " + dash + " 2%", "Automatic sleep protection is off. Plug in now.", true}},
        {critical(1, true, true, true),
         {"Battery critical " + dash + " 60 seconds",
          "Plug in within 60 seconds or the Mac will sleep to protect its data.", true}},
        {critical(1, true, true, false),
         {"Battery critical " + dash + " sleeping now", "The Mac is going to sleep to protect its data.", true}},
        {critical(1, true, false, false),
         {"Battery critical " + dash + " restoring sleep",
          "Sleep is being restored so macOS can shut down cleanly. Plug in now.", true}},
        {powerRestored(true), {"Power restored", "Charger detected in time " + dash + " staying awake.", false}},
        {powerRestored(false),
         {"Power restored", "Charger detected " + dash + " sleep keep-awake continues.", false}},
        {graceEnded(true),
         {"Battery critical " + dash + " sleeping now",
          "No charger in 60 seconds. The Mac is sleeping to protect its data.", true}},
        {graceEnded(false),
         {"Battery critical " + dash + " restoring sleep", "No charger in 60 seconds. Sleep is being restored.",
          true}},
    };
    for (const auto& [built, expected] : cases) {
        EXPECT_EQ(built.title, expected.title);
        EXPECT_EQ(built.body, expected.body);
        EXPECT_EQ(built.critical, expected.critical) << expected.title;
    }
}

} // namespace
} // namespace qvn
