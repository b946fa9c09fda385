/*
 * Fixed data and pure functions behind three coloured window buttons: how a circle is painted,
 * which button is hovered and whether a point hits. No state is kept between calls; the caller
 * holds the hover value, passes it in and stores what comes back.
 */
#include "QuorvaneApp/State/Kit/GlassTrafficLightsLook.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"

namespace qvn {

const std::array<TrafficLight, 3>& trafficLights() {
    static constexpr std::array<TrafficLight, 3> lights{{
        {TrafficLightKind::close, {0xFF, 0x5F, 0x57}, symbolName("xmark"), "Close"},
        {TrafficLightKind::minimize, {0xFE, 0xBC, 0x2E}, symbolName("minus"), "Minimise"},
        {TrafficLightKind::zoom, {0x28, 0xC8, 0x40}, symbolName("arrow.up.left.and.arrow.down.right"),
         "Enter Full Screen"},
    }};
    return lights;
}

bool trafficLightsUseGlass(const KitEnvironment& environment) {
    return environment.systemGlass && !environment.lowMotion && !environment.reduceTransparency;
}

TrafficLightLook trafficLightLook(Srgb colour, bool keyWindow, const KitEnvironment& environment) {
    // The flat look is a single fill without an outline; the nullopt is what tells it from the
    // glass look.
    if (!trafficLightsUseGlass(environment)) return {{Gradient::solid({colour, keyWindow ? 0.95 : 0.38})}, std::nullopt};
    // This system has no glass effect: the kit's stand-in, the material
    // under the glass's tint, carries the circle's own fill.
    return {{Gradient::solid(ultraThinMaterial), Gradient::solid({colour, keyWindow ? 0.58 : 0.22}),
             Gradient::solid({colour, keyWindow ? 0.36 : 0.18})},
            Paint{palette::white, keyWindow ? 0.38 : 0.16}};
}

std::optional<TrafficLightKind> hoverAfterEnter(std::optional<TrafficLightKind>, TrafficLightKind entered) {
    return entered;
}

std::optional<TrafficLightKind> hoverAfterLeave(std::optional<TrafficLightKind> hovered, TrafficLightKind left) {
    // With minimize hovered, a late leave from close compares unequal and keeps minimize.
    if (hovered == left) return std::nullopt;
    return hovered;
}

bool hitsTrafficLight(double x, double y) {
    // 13 / 2.0 gives 6.5. The edge counts as inside: (0, 6.5) hits, while the corner (0, 0) gives
    // 84.5 against 42.25 and misses.
    constexpr double radius = TrafficLightsMetrics::buttonSize / 2.0;
    const double dx = x - radius;
    const double dy = y - radius;
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace qvn
