/*
 * Pins when a surface is drawn with system glass and what it is made of when it is not. The
 * outcome is one of three: system glass, a translucent fallback or a flat one. The recipe
 * functions turn an environment, with a tint or a selected flag where they take one, into layered
 * fills, a stroke and a shadow, which are compared as exact values. The tests share no state and
 * may run in any order.
 */
#include "QuorvaneApp/State/Kit/GlassLook.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qvn {
namespace {

TEST(GlassLook, SystemGlassOnlyFromMacOS26WhileLowMotionIsOffAndThePiecesOwnConditionHolds) {
    struct Row {
        GlassPiece piece;
        // The order differs from KitEnvironment, whose braces start with lowMotion and hold
        // systemGlass third. Both are plain bools, so a mixed-up initialiser still compiles and
        // tests another case.
        GlassConditions conditions;  // systemGlass, lowMotion, selected, cheap
        bool glass;
    };
    // Two pieces carry a condition of their own. With glass available and low motion off,
    // choiceBackground turns from glass to drawn when selected goes false, and buttonSurface when
    // cheap goes true; capsule is glass either way.
    const std::vector<Row> rows{
        // Below macOS 26 nothing is glass.
        {GlassPiece::panel, {false, false, false, false}, false},
        {GlassPiece::capsule, {false, false, true, false}, false},
        {GlassPiece::choiceBackground, {false, false, true, false}, false},
        {GlassPiece::panelModifier, {false, false, false, false}, false},
        {GlassPiece::buttonSurface, {false, false, false, false}, false},
        // macOS 26, low motion off.
        {GlassPiece::panel, {true, false, false, false}, true},
        {GlassPiece::capsule, {true, false, false, false}, true},
        {GlassPiece::capsule, {true, false, true, false}, true},
        {GlassPiece::panelModifier, {true, false, false, false}, true},
        {GlassPiece::choiceBackground, {true, false, true, false}, true},
        {GlassPiece::choiceBackground, {true, false, false, false}, false},
        {GlassPiece::buttonSurface, {true, false, false, false}, true},
        {GlassPiece::buttonSurface, {true, false, false, true}, false},
        // macOS 26, low motion on: every piece falls back.
        {GlassPiece::panel, {true, true, false, false}, false},
        {GlassPiece::capsule, {true, true, true, false}, false},
        {GlassPiece::choiceBackground, {true, true, true, false}, false},
        {GlassPiece::panelModifier, {true, true, false, false}, false},
        {GlassPiece::buttonSurface, {true, true, false, false}, false},
    };
    // The row number goes into the message because a failing EXPECT does not stop the loop and
    // would not say which row it was.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(usesSystemGlass(rows[i].piece, rows[i].conditions), rows[i].glass) << "row " << i;
    }
    // This expects a build or machine without system glass. The defaults matter further down,
    // where an empty {} environment stands for the drawn, translucent look.
    EXPECT_FALSE(systemGlassAvailable());
    EXPECT_FALSE(KitEnvironment{}.systemGlass);
    EXPECT_FALSE(KitEnvironment{}.lowMotion);
}

// Either setting alone is enough. The four calls cover every combination, so requiring both
// settings would fail the two middle ones.
TEST(GlassLook, ReduceTransparencyOrLowMotionMakesTheFallbackFlat) {
    EXPECT_FALSE(isFlatFallback(false, false));
    EXPECT_TRUE(isFlatFallback(true, false));
    EXPECT_TRUE(isFlatFallback(false, true));
    EXPECT_TRUE(isFlatFallback(true, true));
}

TEST(GlassLook, PanelFallbackIsTheMaterialUnderATintOrTheTintAlmostOpaque) {
    const Srgb tint = palette::panel;
    const GlassRecipe translucent = panelRecipe(tint, {false, false, false});
    // An ASSERT, since the lines after it index the fills and would read past the end of a shorter
    // list.
    ASSERT_EQ(translucent.fills.size(), 3u);
    EXPECT_EQ(translucent.fills[0], Gradient::solid(ultraThinMaterial));
    EXPECT_EQ(translucent.fills[1], Gradient::solid({tint, 0.62}));
    EXPECT_EQ(translucent.fills[2], liquidHighlightGradient);
    EXPECT_EQ(translucent.innerStroke, liquidSheenGradient);

    // The second environment has glass available but low motion on, so low motion must win over
    // glass. When flat, the tint moves into the first layer at 0.97 and the second layer stays in
    // the list at opacity 0.
    for (const KitEnvironment flat : {KitEnvironment{false, true, false}, KitEnvironment{true, false, true}}) {
        const GlassRecipe recipe = panelRecipe(tint, flat);
        EXPECT_EQ(recipe.fills[0], Gradient::solid({tint, 0.97}));
        EXPECT_EQ(recipe.fills[1].first.opacity, 0.0);
    }
    // Reduce transparency does not keep macOS 26 from its glass.
    EXPECT_EQ(panelRecipe(tint, {false, true, true}).shadow, (Shadow{{palette::black, 0.26}, 12, 0, 7}));
    // On glass the modifier casts a stronger shadow than the panel, 0.3 against 0.26. Without
    // glass the two recipes must be equal as a whole, so a change to one fallback has to be made
    // in the other.
    EXPECT_EQ(panelModifierRecipe(tint, {false, true, true}).shadow, (Shadow{{palette::black, 0.3}, 16, 0, 10}));
    EXPECT_EQ(panelModifierRecipe(tint, {false, false, false}), translucent);
}

TEST(GlassLook, SelectedCapsuleIsTheAccentWithAnAmberShadow) {
    const Srgb tint = palette::surface;
    const GlassRecipe selected = capsuleRecipe(tint, true, {});
    EXPECT_EQ(selected.fills[1], liquidAccentGradient);
    EXPECT_EQ(selected.shadow, (Shadow{{palette::amber, 0.26}, 8, 0, 3}));
    const GlassRecipe plain = capsuleRecipe(tint, false, {});
    EXPECT_EQ(plain.fills[0], Gradient::solid(ultraThinMaterial));
    EXPECT_EQ(plain.fills[1], Gradient::solid({tint, 0.48}));
    EXPECT_EQ(plain.shadow, (Shadow{{palette::black, 0.14}, 5, 0, 2}));
    // Glass is available here too, yet low motion makes the capsule flat. Unlike the panel, it
    // repeats the 0.96 tint in both layers instead of clearing the second.
    const GlassRecipe flat = capsuleRecipe(tint, false, {true, false, true});
    EXPECT_EQ(flat.fills[0], Gradient::solid({tint, 0.96}));
    EXPECT_EQ(flat.fills[1], Gradient::solid({tint, 0.96}));
}

TEST(GlassLook, ChoiceBackgroundAndButtonSurfaceFallbacks) {
    const Gradient unselected{{palette::white, 0.075}, {palette::surface, 0.78}, GradientDirection::vertical};
    // An unselected choice is never glass, so its single gradient must stay the same whether or
    // not glass is available.
    for (const bool glass : {false, true}) {
        EXPECT_EQ(choiceBackgroundRecipe(false, {false, false, glass}).fills, std::vector<Gradient>{unselected});
    }
    EXPECT_EQ(choiceBackgroundRecipe(true, {}).fills[0], liquidAccentGradient);
    // The shadow of a selected choice belongs to the glass look alone; the drawn fallback has
    // none.
    EXPECT_FALSE(choiceBackgroundRecipe(true, {}).shadow);
    EXPECT_TRUE(choiceBackgroundRecipe(true, {false, false, true}).shadow);

    EXPECT_EQ(buttonSurfaceRecipe(palette::amber, false, {}).fills[0], Gradient::solid({palette::amber, 0.88}));
    EXPECT_EQ(buttonSurfaceRecipe(std::nullopt, false, {}).fills[0].last, (Paint{palette::surface, 0.80}));
    // On macOS 26 glass takes the tint exactly; a cheap surface stays drawn.
    EXPECT_EQ(buttonSurfaceRecipe(palette::amber, false, {false, false, true}).fills.back(),
              Gradient::solid({palette::amber, 1.0}));
    // The flag is cheap: with it set, available glass must change nothing in the whole recipe.
    EXPECT_EQ(buttonSurfaceRecipe(std::nullopt, true, {false, false, true}), buttonSurfaceRecipe(std::nullopt, true, {}));
}

} // namespace
} // namespace qvn
