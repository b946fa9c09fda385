/*
 * Checks how popoverModel turns a set of inputs and the preset list into what the popover shows:
 * texts, mascot, action cells, banners, frozen block and low-power state. Each test builds on the
 * same idle inputs, changes just the fields it is about and compares the resulting model, so a
 * difference in the result comes from those fields.
 */
#include "QuorvaneApp/State/Popover/PopoverModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace qvn {
namespace {

// Fields left unset keep their PopoverInputs defaults. The tests lean on that: the idle model must
// have no banners and no frozen block, and its low-power state reads as unknown.
PopoverInputs idle() {
    PopoverInputs inputs;
    inputs.statusTitle = "Sleep normal";
    inputs.version = "2.2.0";
    return inputs;
}

// Also true for an empty cell list, so it says nothing about how many cells there are; its caller
// has read cells 0 to 5 before asking.
bool allEnabled(const PopoverModel& model, bool enabled) {
    return std::ranges::all_of(model.cells, [&](const PopoverCell& cell) { return cell.enabled == enabled; });
}

TEST(PopoverModel, IdleSleepsAndOffersEverySessionButRestore) {
    const PopoverModel model = popoverModel(idle(), popoverPresets());
    EXPECT_FALSE(model.active);
    EXPECT_EQ(model.mascot, "sleeping");
    EXPECT_EQ(model.fallbackSymbol, "moon.fill");
    EXPECT_EQ(model.title, verbatim("Sleep normal"));
    EXPECT_EQ(model.subtitle, verbatim("Lid close sleeps normally"));
    // An ASSERT, because the lines below index the cells directly and must not run on a shorter
    // list.
    ASSERT_EQ(model.cells.size(), 6u);
    EXPECT_EQ(model.cells[0], (PopoverCell{verbatim("30m"), PopoverAction::start, 1800, true}));
    // Cells carry their length in seconds: the first is 30 × 60 = 1800, the fourth 4 × 3600 =
    // 14400. Forever and Restore carry 0.
    EXPECT_EQ(model.cells[3].seconds, 14400);
    EXPECT_EQ(model.cells[4], (PopoverCell{uiKey("∞ Forever"), PopoverAction::startForever, 0, true}));
    EXPECT_EQ(model.cells[5], (PopoverCell{uiKey("Restore"), PopoverAction::restore, 0, false}));
    EXPECT_TRUE(model.banners.empty());
    EXPECT_FALSE(model.frozen);
    EXPECT_EQ(model.version, uiKey("v%1", {"2.2.0"})) << "without a bundle the version is the built-in one";
}

TEST(PopoverModel, SubtitleAndEnablingFollowTheKindAndTheBusyKey) {
    struct Case {
        SessionKind kind;
        bool busy;
        const char* subtitle;
        bool sessionCells;
        bool restore;
    };
    // The subtitle depends on the kind alone, so timed reads the same busy or not. Enabling needs
    // both: Restore is on only for a session that is not busy, and busy turns off all six cells,
    // even when idle.
    for (const Case& c : {Case{SessionKind::timed, false, "Sleep returns when the timer ends", true, true},
                          Case{SessionKind::forever, false, "Sleep is disabled until you restore it", true, true},
                          Case{SessionKind::timed, true, "Sleep returns when the timer ends", false, false},
                          Case{SessionKind::idle, true, "Lid close sleeps normally", false, false}}) {
        PopoverInputs inputs = idle();
        inputs.snapshot = {c.kind, 600, 1800};
        inputs.sessionBusy = c.busy;
        const PopoverModel model = popoverModel(inputs, popoverPresets());
        EXPECT_EQ(model.subtitle, verbatim(c.subtitle));
        EXPECT_EQ(model.active, c.kind != SessionKind::idle);
        // Cells 0 to 4 start a session and share one rule; cell 5 is Restore and has its own.
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(model.cells[i].enabled, c.sessionCells) << c.subtitle << i;
        EXPECT_EQ(model.cells[5].enabled, c.restore) << c.subtitle;
        if (c.busy) {
            EXPECT_TRUE(allEnabled(model, false));
        }
    }
    PopoverInputs active = idle();
    active.snapshot = {SessionKind::forever, -1, 0};
    const PopoverModel model = popoverModel(active, popoverPresets());
    EXPECT_EQ(model.mascot, "awake");
    EXPECT_EQ(model.fallbackSymbol, "moon.zzz.fill");
    EXPECT_EQ(model.fallbackColour, palette::amber);
}

TEST(PopoverModel, FrozenBlockListsFourNamesAndCountsTheRest) {
    struct Case {
        std::vector<std::string> names;
        std::size_t rows;
        std::optional<UIText> more;
    };
    // At most four names are listed. Four names fill the block with no "more" line, while five
    // list A to D and leave 5 - 4 = 1 for "+1 more in Workload".
    for (const Case& c : {Case{{"A", "B", "C", "D"}, 4, std::nullopt},
                          Case{{"A", "B", "C", "D", "E"}, 4, uiKey("+%1 more in Workload", {"1"})},
                          Case{{"A"}, 1, std::nullopt}}) {
        PopoverInputs inputs = idle();
        inputs.frozenNames = c.names;
        const PopoverModel model = popoverModel(inputs, popoverPresets());
        // Stops before the block is dereferenced below; with no frozen names there is none.
        ASSERT_TRUE(model.frozen);
        // Counts every frozen name, not just the listed rows: five names give "5 frozen" over four
        // rows.
        EXPECT_EQ(model.frozen->count, uiKey("%1 frozen", {std::to_string(c.names.size())}));
        EXPECT_EQ(model.frozen->names,
                  std::vector<std::string>(c.names.begin(), c.names.begin() + static_cast<long>(c.rows)));
        EXPECT_EQ(model.frozen->more, c.more);
        EXPECT_EQ(model.frozen->hint, uiKey("Right-click the Quorvane Dock icon for the same list."));
    }
}

TEST(PopoverModel, LowPowerStateReadsUnknownAsADash) {
    PopoverInputs inputs = idle();
    // lowPowerMode is still unset here, which is a state of its own and not the same as false.
    EXPECT_EQ(popoverModel(inputs, popoverPresets()).lowPower, (LowPowerState{verbatim("—"), palette::slate}));
    inputs.lowPowerMode = true;
    EXPECT_EQ(popoverModel(inputs, popoverPresets()).lowPower, (LowPowerState{uiKey("ON"), palette::teal}));
}

TEST(PopoverModel, BannersStandWarningHelperResultAndOnlyTheResultGoesOnATap) {
    PopoverInputs inputs = idle();
    inputs.batteryWarning = "On battery — plug in for reliable lid-closed operation.";
    inputs.helperError = "connect: refused";
    inputs.banner = Banner::make("Resumed Orca.", Tone::info);
    const PopoverModel model = popoverModel(inputs, popoverPresets());
    // The order is part of the comparison: battery warning, helper error, then the result of the
    // last action. The helper text gains a "Helper: " prefix, and the last field marks the one
    // banner a tap dismisses.
    EXPECT_EQ(model.banners,
              (std::vector<PopoverBanner>{
                  {verbatim("On battery — plug in for reliable lid-closed operation."), Tone::warning, false},
                  {verbatim("Helper: connect: refused"), Tone::error, false},
                  {verbatim("Resumed Orca."), Tone::info, true}}));
}

} // namespace
} // namespace qvn
