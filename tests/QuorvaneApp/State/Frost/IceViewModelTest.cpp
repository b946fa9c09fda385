/*
 * Drives IceViewModel through its setters and reads back plain geometry, opacity and timing
 * values, so no real layer is needed. The effect sets the style; the size, the visible rectangles
 * and the flipped flag together determine the mask and the hint. Rectangles and points go in with
 * y up, and for a flipped layer they come out measured from the top. appear and melt are one-time
 * events, and a melt rules out a later appearance. Random numbers enter through a function passed
 * to the constructor, which lets the tests replace chance with known values.
 */
#include "QuorvaneApp/State/Frost/IceViewModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace qvn {
namespace {

// Every draw lands on the top of its range.
double topOfRange(double, double hi) { return hi; }

// Without rectangles the model is told that nothing is visible, which suits the tests whose result
// does not depend on visibility. The hint stays unwanted until a test asks for it.
IceViewModel viewModel(double width, double height, bool flipped, std::vector<Rect> visible = {}) {
    IceViewModel model(FrostEffect::frost, flipped, topOfRange);
    model.setSize(width, height);
    model.setVisibleRects(std::move(visible));
    return model;
}

TEST(IceViewModel, EffectsSetTheLayerTableAndOffHidesOnlyTheIce) {
    IceViewModel model(FrostEffect::edge, true, topOfRange);
    // Held as a separate value, so that it can still be compared after the model's effect has
    // changed.
    const IceStyle edge = model.style();
    EXPECT_TRUE(edge.iceShown);
    EXPECT_EQ(edge.layers, (IceLayersLook{{true, 0.3}, {true, 0.14}, {false, 1.0}, {true, 0.55}, {true, 1.0},
                                          {true, 0.9}, {true, 0.6}}));

    model.setEffect(FrostEffect::off);
    EXPECT_FALSE(model.style().iceShown);
    // Turning the effect off clears iceShown and leaves the layer table as the last effect set it.
    EXPECT_EQ(model.style().layers, edge.layers);

    model.setEffect(FrostEffect::frost);
    EXPECT_TRUE(model.style().iceShown);
    EXPECT_EQ(model.style().layers, (IceLayersLook{{true, 1.0}, {true, 0.92}, {true, 1.0}, {true, 1.0},
                                                   {true, 0.8}, {true, 0.8}, {true, 1.0}}));

    model.setEffect(FrostEffect::glass);
    // The four layers that glass hides carry the same numbers as under frost just before; only
    // their flags differ.
    EXPECT_EQ(model.style().layers, (IceLayersLook{{true, 0.8}, {false, 0.92}, {false, 1.0}, {false, 1.0},
                                                   {false, 0.8}, {true, 1.0}, {true, 0.35}}));

    IceViewModel startsOff(FrostEffect::off, false, topOfRange);
    EXPECT_FALSE(startsOff.style().iceShown);
    // A model that starts with off has had no other effect to fill the table, so it still equals
    // the default one.
    EXPECT_EQ(startsOff.style().layers, IceLayersLook{});
}

TEST(IceViewModel, MaskShowsOnlyTheVisibleParts) {
    struct Case {
        const char* name;
        std::vector<Rect> visible;
        bool flipped;
        // A false flag means the whole view shows and no mask is needed. A true flag with no
        // rectangles is the opposite case, where nothing shows.
        IceMask mask;
    };
    // The first case ends at 399.6 and 299.6, within half a point of 400 and 300, and counts as
    // whole; a full point short on each side does not. Flipping turns y into height − y − part
    // height, so the lower strip moves to 300 − 0 − 100 = 200. Only a single rectangle is taken as
    // the whole view: the same one given twice stays a mask with two parts.
    const std::vector<Case> cases{
        {"whole within half a point", {{0.5, 0.4, 399.1, 299.2}}, false, {false, {}}},
        {"whole, flipped", {{0, 0, 400, 300}}, true, {false, {}}},
        {"one short on each side", {{1, 1, 398, 298}}, false, {true, {{1, 1, 398, 298}}}},
        {"none visible", {}, false, {true, {}}},
        {"lower strip", {{0, 0, 400, 100}}, false, {true, {{0, 0, 400, 100}}}},
        {"lower strip, flipped", {{0, 0, 400, 100}}, true, {true, {{0, 200, 400, 100}}}},
        {"two parts, flipped",
         {{0, 200, 100, 100}, {300, 0, 100, 50}},
         true,
         {true, {{0, 0, 100, 100}, {300, 250, 100, 50}}}},
        {"whole view twice", {{0, 0, 400, 300}, {0, 0, 400, 300}}, false, {true, {{0, 0, 400, 300}, {0, 0, 400, 300}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(viewModel(400, 300, c.flipped, c.visible).mask(), c.mask) << c.name;
    }
    // A view without width has no mask at all, which differs from a mask that hides everything.
    EXPECT_EQ(viewModel(0, 300, false, {{0, 0, 0, 300}}).mask(), std::nullopt);
}

TEST(IceViewModel, HintFitsTheLargestVisiblePart) {
    struct Case {
        Rect largest;
        std::optional<IceHintForm> form;
        double width;
        double height;
    };
    // Two lines need a width of 316, which leaves 300 after 16 is taken off. Below that, the title
    // alone gets the width less 24, capped at 260: 315 would leave 291 and gets 260, while 200
    // leaves 176. 190 is the narrowest part that still gets a hint, with 166, and a height of 109
    // is too low at any of these widths.
    const std::vector<Case> cases{
        {{0, 0, 316, 110}, IceHintForm::twoLines, 300, 56},
        {{0, 0, 315, 110}, IceHintForm::titleOnly, 260, 36},
        {{0, 0, 200, 110}, IceHintForm::titleOnly, 176, 36},
        {{0, 0, 190, 110}, IceHintForm::titleOnly, 166, 36},
        {{0, 0, 189, 110}, std::nullopt, 0, 0},
        {{0, 0, 400, 109}, std::nullopt, 0, 0},
    };
    for (const bool flipped : {false, true}) {
        for (const Case& c : cases) {
            // The small part comes first in the list, so a model that simply took the first
            // rectangle would fail.
            IceViewModel model = viewModel(1000, 800, flipped, {{600, 600, 50, 50}, c.largest});
            model.setHintWanted(true);
            const std::optional<IceHint> hint = model.hint();
            ASSERT_EQ(hint.has_value(), c.form.has_value()) << c.largest.width << " × " << c.largest.height;
            // The ASSERT has already compared presence, so a missing hint here is the expected
            // result and has no badge to check.
            if (!hint) continue;
            EXPECT_EQ(hint->form, *c.form);
            EXPECT_EQ(hint->badge.width, c.width);
            EXPECT_EQ(hint->badge.height, c.height);
            // The text is placed relative to the badge and inset equally above and below, 56 − 2 ×
            // 7 = 42 or 36 − 2 × 8 = 20, so flipping does not change it.
            const Rect text = c.form == IceHintForm::twoLines ? Rect{12, 7, c.width - 24, 42}
                                                              : Rect{10, 8, c.width - 20, 20};
            EXPECT_EQ(hint->text, text);
        }
    }
}

// When only the lower half shows, the badge goes 24 below that half's top
// edge: 150 up from the bottom, which a y-down layer finds 150 from the top.
TEST(IceViewModel, BadgeSitsBelowTheTopEdgeOfItsPartInEitherGeometry) {
    struct Case {
        Rect visible;
        bool flipped;
        Rect badge;
    };
    // The badge is centred across, (400 − 300) / 2 = 50. With y up, its lower edge is the part's
    // top edge less 24 and less its height of 56: 300 − 80 = 220, or 150 − 80 = 70 for the lower
    // half. Flipped, y is simply 24 below the part's top edge: 24, or 150 + 24 = 174.
    const std::vector<Case> cases{
        {{0, 0, 400, 300}, false, {50, 220, 300, 56}},
        {{0, 0, 400, 300}, true, {50, 24, 300, 56}},
        {{0, 0, 400, 150}, false, {50, 70, 300, 56}},
        {{0, 0, 400, 150}, true, {50, 174, 300, 56}},
    };
    for (const Case& c : cases) {
        IceViewModel model = viewModel(400, 300, c.flipped, {c.visible});
        model.setHintWanted(true);
        const std::optional<IceHint> hint = model.hint();
        ASSERT_TRUE(hint.has_value());
        EXPECT_EQ(hint->badge, c.badge) << c.visible.height << (c.flipped ? " flipped" : "");
    }
}

TEST(IceViewModel, HintHiddenWhenNotWantedOrNothingShows) {
    EXPECT_EQ(viewModel(400, 300, false, {{0, 0, 400, 300}}).hint(), std::nullopt);
    // Here the hint is wanted but no part is visible, so there is nowhere to put it; the line
    // above has the reverse, a visible view with no hint wanted.
    IceViewModel covered = viewModel(400, 300, false);
    covered.setHintWanted(true);
    EXPECT_EQ(covered.hint(), std::nullopt);
}

TEST(IceViewModel, GlintBandWaitsLeftOfTheViewAndSweepsAcross) {
    // The sweep starts one band width left of the view and ends one band width past its right
    // side: −80 and 200 + 80 = 280, then −220 and 1000 + 220 = 1220 for the wider view.
    EXPECT_EQ(viewModel(200, 100, false).glint(), (IceGlint{{0, 0, 80, 100}, {-80, 50}, -80, 280}));
    EXPECT_EQ(viewModel(1000, 100, true).glint(), (IceGlint{{0, 0, 220, 100}, {-220, 50}, -220, 1220}));
}

TEST(IceViewModel, RimIsInsetByThreeQuartersOfAPoint) {
    // The inset applies to both sides, so each dimension loses 1.5: 400 becomes 398.5 and 300
    // becomes 298.5.
    EXPECT_EQ(viewModel(400, 300, false).rim(), (RoundedRect{{0.75, 0.75, 398.5, 298.5}, 9}));
}

TEST(IceViewModel, AppearanceRunsOnceAndOnlyBeforeAMelt) {
    struct Case {
        FrostAnimation animation;
        IceAppearance appearance;
    };
    const std::vector<Case> cases{
        {FrostAnimation::none, {0, std::nullopt, 0, false}},
        {FrostAnimation::fade, {0.22, std::nullopt, 0, true}},
        {FrostAnimation::melt, {0.28, 0.972, 0.36, true}},
    };
    for (const Case& c : cases) {
        IceViewModel model = viewModel(400, 300, true);
        // The first call uses up the appearance even for the kind without animation, so the second
        // one returns nothing in all three cases.
        EXPECT_EQ(model.appear(c.animation), c.appearance);
        EXPECT_TRUE(model.hasAppeared());
        EXPECT_EQ(model.appear(c.animation), std::nullopt);
    }

    IceViewModel melting = viewModel(400, 300, true);
    ASSERT_TRUE(melting.melt({200, 150}).has_value());
    // The melt has taken precedence, so no animation is returned, yet the model still reports that
    // it has appeared.
    EXPECT_EQ(melting.appear(FrostAnimation::fade), std::nullopt);
    EXPECT_TRUE(melting.hasAppeared());

    IceViewModel unlaidOut = viewModel(0, 0, true);
    // A view without a size still gets its fade time, but the last flag is false, unlike in the
    // fade case at 400 × 300.
    EXPECT_EQ(unlaidOut.appear(FrostAnimation::fade), (IceAppearance{0.22, std::nullopt, 0, false}));
}

TEST(IceViewModel, MeltHappensOnceAndNeedsArea) {
    IceViewModel model = viewModel(400, 300, false);
    EXPECT_TRUE(model.melt({10, 10}).has_value());
    EXPECT_EQ(model.melt({10, 10}), std::nullopt);

    IceViewModel empty = viewModel(0, 300, false);
    // Without area there is nothing to animate, but the request still counts: the model is melting
    // from here on and refuses a later appearance.
    EXPECT_EQ(empty.melt({0, 0}), std::nullopt);
    EXPECT_TRUE(empty.isMelting());
    EXPECT_EQ(empty.appear(FrostAnimation::melt), std::nullopt);
}

// The radius reaches the farthest corner from the clamped centre, plus 16.
TEST(IceViewModel, MeltCentreIsClampedIntoTheViewBeforeTheRadius) {
    struct Case {
        IcePoint from;
        bool flipped;
        IcePoint centre;
        double radius;
    };
    // From (100, 75) the farthest corner is (400, 300), at distances 300 and 225, so 375 + 16 =
    // 391. (500, −20) is clamped to (400, 0), whose farthest corner is 500 away, giving 516.
    // Flipping mirrors the centre's y, 300 − 75 = 225, and leaves the radius unchanged.
    const std::vector<Case> cases{
        {{100, 75}, false, {100, 75}, 391},
        {{100, 75}, true, {100, 225}, 391},
        {{500, -20}, false, {400, 0}, 516},
        {{500, -20}, true, {400, 300}, 516},
        {{-3, 150}, false, {0, 150}, std::hypot(400.0, 150.0) + 16},
    };
    for (const Case& c : cases) {
        const std::optional<IceMelt> melt = viewModel(400, 300, c.flipped).melt(c.from);
        ASSERT_TRUE(melt.has_value());
        EXPECT_EQ(melt->centre, c.centre) << c.from.x << ", " << c.from.y;
        EXPECT_DOUBLE_EQ(melt->radius, c.radius) << c.from.x << ", " << c.from.y;
    }
}

// Shards and droplets go down the screen: −y on a y-up layer, +y on a
// flipped one.
TEST(IceViewModel, MeltDropsShardsAndDropletsDownTheScreen) {
    for (const bool flipped : {false, true}) {
        const double down = flipped ? 1 : -1;
        // Dereferencing without a check relies on two things that hold here: the view has area,
        // and this is the model's first melt.
        const IceMelt melt = *viewModel(400, 300, flipped).melt({200, 150});

        ASSERT_EQ(melt.shards.size(), 6u);
        for (std::size_t i = 0; i < melt.shards.size(); ++i) {
            // With every draw at the top of its range the shards differ only in their delay, which
            // grows by 0.012 for each, from 0 to 0.06.
            EXPECT_EQ(melt.shards[i], (IceShardFall{34, down * 74, 0.55, 0.66, 0.012 * static_cast<double>(i)}));
        }

        ASSERT_EQ(melt.droplets.size(), 14u);
        for (std::size_t k = 0; k < melt.droplets.size(); ++k) {
            const IceDroplet& droplet = melt.droplets[k];
            EXPECT_DOUBLE_EQ(droplet.position.x, 400 * 0.92);
            EXPECT_DOUBLE_EQ(droplet.position.y, 300 * 0.80);
            // The fall is 300 × 0.42 + 50 = 176 from a start at 240, so it ends at 64 with y up
            // and at 416 on a flipped layer.
            EXPECT_DOUBLE_EQ(droplet.endY, 300 * 0.80 + down * (300 * 0.42 + 50));
            // Every third droplet, starting with the first, is elongated: 3.6 radii high instead
            // of 2, with a radius of 4.2 here. Both shapes are centred on the origin, hence the
            // negative corners.
            const Rect shape = k % 3 == 0 ? Rect{-4.2, -1.8 * 4.2, 8.4, 3.6 * 4.2} : Rect{-4.2, -4.2, 8.4, 8.4};
            EXPECT_EQ(droplet.shape, shape) << k;
            EXPECT_EQ(droplet.seconds, 0.95);
            EXPECT_EQ(droplet.delay, 0.16);
        }
    }
}

TEST(IceViewModel, SystemRandomSourceStaysInsideClosedRanges) {
    // The real source cannot be predicted, so only its bounds are checked, along with a range of a
    // single value, which must return that value.
    const IceUniform uniform = systemIceUniform();
    for (int i = 0; i < 1000; ++i) {
        const double value = uniform(-34, 34);
        ASSERT_GE(value, -34);
        ASSERT_LE(value, 34);
    }
    EXPECT_EQ(uniform(2, 2), 2);
}

} // namespace
} // namespace qvn
