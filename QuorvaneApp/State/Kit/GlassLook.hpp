#pragma once
// The glass look of each kit piece. From macOS 26 on, while low motion is
// off, a piece asks for the system glass effect (two pieces add a condition
// of their own); otherwise it draws the kit's fallback. Reduce transparency
// never prevents the system glass; inside a fallback it, like low motion,
// turns the translucent material of panels and capsules almost opaque.
//
// This system has no glass effect of its own: where the decision asks for
// it, the recipe is a stand-in that keeps its shape, tint and shadow over the
// ultra-thin material, so a forced macOS 26 look can still be seen.

#include "QuorvaneApp/State/Kit/Gradient.hpp"

#include <optional>
#include <vector>

namespace qvn {

// The operating system is macOS 26 or later; never on this system. The
// kit's roots pass it on as an environment value, which tests and the
// snapshot tool can force on.
bool systemGlassAvailable();

enum class GlassPiece { panel, capsule, choiceBackground, panelModifier, buttonSurface };

struct GlassConditions {
    bool systemGlass = false;  // macOS 26 or later
    bool lowMotion = false;
    bool selected = false;     // read by the choice background
    bool cheap = false;        // read by the button surface
};

bool usesSystemGlass(GlassPiece piece, const GlassConditions& conditions);

// A fallback with a flat mode draws an almost opaque colour in place of the
// translucent material.
bool isFlatFallback(bool reduceTransparency, bool lowMotion);

// The environment every piece reads from its root.
struct KitEnvironment {
    bool lowMotion = false;
    bool reduceTransparency = false;
    bool systemGlass = systemGlassAvailable();
    // The user's Reduce motion: the segmented control jumps instead of
    // sliding. The glass looks never read it.
    bool reduceMotion = false;

    bool operator==(const KitEnvironment&) const = default;
};

struct Shadow {
    Paint paint;
    double radius = 0;
    double dx = 0;
    double dy = 0;

    bool operator==(const Shadow&) const = default;
};

// What a piece draws, in its shape (a rounded rectangle or a capsule): the
// fills from the bottom up, an inner stroke of width 1, and a shadow cast by
// the whole.
struct GlassRecipe {
    std::vector<Gradient> fills;
    std::optional<Gradient> innerStroke;
    std::optional<Shadow> shadow;

    bool operator==(const GlassRecipe&) const = default;
};

// Nothing blurs behind windows here: the ultra-thin material is Palette.surface
// at this opacity.
inline constexpr Paint ultraThinMaterial{palette::surface, 0.5};

GlassRecipe panelRecipe(Srgb tint, const KitEnvironment& environment);
GlassRecipe capsuleRecipe(Srgb tint, bool selected, const KitEnvironment& environment);
GlassRecipe choiceBackgroundRecipe(bool selected, const KitEnvironment& environment);
// Behind any content: a panel, or the content's own glass with a deeper
// shadow.
GlassRecipe panelModifierRecipe(Srgb tint, const KitEnvironment& environment);
GlassRecipe buttonSurfaceRecipe(std::optional<Srgb> tint, bool cheap, const KitEnvironment& environment);

} // namespace qvn
