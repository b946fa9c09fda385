#include "QuorvaneApp/State/Kit/GlassLook.hpp"

namespace qvn {
namespace {

constexpr Gradient fill(Srgb colour, double opacity) { return Gradient::solid({colour, opacity}); }
constexpr Gradient material() { return Gradient::solid(ultraThinMaterial); }

// The stand-in for the system glass effect: the material, the glass's tint
// where it has one, the sheen along the edge and the glass's shadow.
GlassRecipe systemGlass(std::optional<Paint> tint, Shadow shadow) {
    GlassRecipe recipe{{material()}, liquidSheenGradient, shadow};
    // Added after the material, so the tint lies over it; without one the material is the only
    // fill.
    if (tint) recipe.fills.push_back(Gradient::solid(*tint));
    return recipe;
}

} // namespace

bool systemGlassAvailable() { return false; }

bool usesSystemGlass(GlassPiece piece, const GlassConditions& conditions) {
    // Checked before the piece's own condition, so low motion turns the glass off even where it
    // was forced on.
    if (!conditions.systemGlass || conditions.lowMotion) return false;
    switch (piece) {
    case GlassPiece::choiceBackground: return conditions.selected;
    case GlassPiece::buttonSurface: return !conditions.cheap;
    case GlassPiece::panel:
    case GlassPiece::capsule:
    case GlassPiece::panelModifier: return true;
    }
    return false;
}

bool isFlatFallback(bool reduceTransparency, bool lowMotion) { return reduceTransparency || lowMotion; }

GlassRecipe panelRecipe(Srgb tint, const KitEnvironment& environment) {
    if (usesSystemGlass(GlassPiece::panel, {environment.systemGlass, environment.lowMotion})) {
        return systemGlass(std::nullopt, {{palette::black, 0.26}, 12, 0, 7});
    }
    const bool flat = isFlatFallback(environment.reduceTransparency, environment.lowMotion);
    // Flat, the base lets 0.03 of the backdrop through and the second fill, at opacity 0.0, adds
    // nothing; it only keeps three fills in both modes. Otherwise the material at 0.5 and the tint
    // at 0.62 leave 0.5 * 0.38 = 0.19, before the highlight.
    return {{flat ? fill(tint, 0.97) : material(), fill(tint, flat ? 0.0 : 0.62), liquidHighlightGradient},
            liquidSheenGradient,
            Shadow{{palette::black, 0.22}, 12, 0, 7}};
}

GlassRecipe capsuleRecipe(Srgb tint, bool selected, const KitEnvironment& environment) {
    if (usesSystemGlass(GlassPiece::capsule, {environment.systemGlass, environment.lowMotion})) {
        const std::optional<Paint> glassTint = selected ? std::optional<Paint>(Paint{palette::amber, 0.55}) : std::nullopt;
        return systemGlass(glassTint, {{palette::black, 0.24}, 7, 0, 3});
    }
    const bool flat = isFlatFallback(environment.reduceTransparency, environment.lowMotion);
    GlassRecipe recipe{{flat ? fill(tint, 0.96) : material()}, liquidSheenGradient, std::nullopt};
    if (selected) {
        recipe.fills.push_back(liquidAccentGradient);
        // Paints nothing at opacity 0.0, but gives the selected capsule three fills like the
        // unselected one.
        recipe.fills.push_back(fill(palette::white, 0.0));
        recipe.shadow = Shadow{{palette::amber, 0.26}, 8, 0, 3};
    } else {
        recipe.fills.push_back(fill(tint, flat ? 0.96 : 0.48));
        recipe.fills.push_back(liquidHighlightGradient);
        recipe.shadow = Shadow{{palette::black, 0.14}, 5, 0, 2};
    }
    return recipe;
}

GlassRecipe choiceBackgroundRecipe(bool selected, const KitEnvironment& environment) {
    if (usesSystemGlass(GlassPiece::choiceBackground, {environment.systemGlass, environment.lowMotion, selected})) {
        // The tint needs no test here: this piece gets system glass only when selected.
        return systemGlass(Paint{palette::amber, 0.5}, {{palette::black, 0.2}, 5, 0, 2});
    }
    if (selected) return {{liquidAccentGradient, fill(palette::white, 0.12)}, liquidSheenGradient, std::nullopt};
    return {{Gradient{{palette::white, 0.075}, {palette::surface, 0.78}, GradientDirection::vertical}},
            liquidSheenGradient,
            std::nullopt};
}

GlassRecipe panelModifierRecipe(Srgb tint, const KitEnvironment& environment) {
    if (usesSystemGlass(GlassPiece::panelModifier, {environment.systemGlass, environment.lowMotion})) {
        return systemGlass(std::nullopt, {{palette::black, 0.3}, 16, 0, 10});
    }
    // The panel asks for system glass under the same condition, which has just failed, so this
    // call always yields the panel's fallback with its shallower shadow.
    return panelRecipe(tint, environment);
}

GlassRecipe buttonSurfaceRecipe(std::optional<Srgb> tint, bool cheap, const KitEnvironment& environment) {
    // The conditions are filled by position: the false stands for `selected`, so that `cheap`
    // lands in its own member.
    if (usesSystemGlass(GlassPiece::buttonSurface, {environment.systemGlass, environment.lowMotion, false, cheap})) {
        const std::optional<Paint> glassTint = tint ? std::optional<Paint>(Paint{*tint, 1.0}) : std::nullopt;
        return systemGlass(glassTint, {{palette::black, 0.28}, 8, 0, 4});
    }
    const Gradient base = tint ? fill(*tint, 0.88)
                               : Gradient{{palette::white, 0.075}, {palette::surface, 0.80}, GradientDirection::vertical};
    return {{base, liquidHighlightGradient}, liquidSheenGradient, std::nullopt};
}

} // namespace qvn
