#pragma once
// The rules of the dashboard window's own close, minimise and zoom buttons:
// three small coloured circles in the title band. Glass on macOS 26 while
// neither low motion nor Reduce transparency is on, flat otherwise; dimmed
// outside the key window. Only the button under the pointer shows its
// symbol, and only a click inside its circle counts. Nothing animates.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace qvn {

enum class TrafficLightKind { close, minimize, zoom };

template <>
struct EnumTexts<TrafficLightKind> {
    static constexpr std::array<EnumText<TrafficLightKind>, 3> cases{{
        {TrafficLightKind::close, "close"},
        {TrafficLightKind::minimize, "minimize"},
        {TrafficLightKind::zoom, "zoom"},
    }};
};

struct TrafficLight {
    TrafficLightKind kind;
    Srgb colour;
    std::string_view symbol;
    // Tooltip and accessible name, shown as written, never looked up; the
    // zoom button's stays the same in full screen.
    std::string_view text;
};

// Left to right.
const std::array<TrafficLight, 3>& trafficLights();

struct TrafficLightsMetrics {
    static constexpr int width = 76;
    static constexpr int height = 28;
    static constexpr int leadingPadding = 8;
    static constexpr int spacing = 8;
    static constexpr int buttonSize = 13;
    // The hover symbol: bold, black at 0.72.
    static constexpr int symbolSize = 6;
    static constexpr Paint symbolPaint{palette::black, 0.72};
};

// Only the environment's low motion and Reduce transparency and the macOS
// 26 test decide; the title band sets no low motion of its own.
bool trafficLightsUseGlass(const KitEnvironment& environment);

// One circle: its layers from the bottom up and, in the glass look, a
// white outline of width 0.5 just inside its edge.
struct TrafficLightLook {
    std::vector<Gradient> fills;
    std::optional<Paint> outline;

    bool operator==(const TrafficLightLook&) const = default;
};

TrafficLightLook trafficLightLook(Srgb colour, bool keyWindow, const KitEnvironment& environment);

// The button under the pointer after it enters or leaves `kind`. A leave
// clears only its own button, so whichever event of a move from one button
// to the next comes last, the newer button keeps the hover.
std::optional<TrafficLightKind> hoverAfterEnter(std::optional<TrafficLightKind> hovered, TrafficLightKind entered);
std::optional<TrafficLightKind> hoverAfterLeave(std::optional<TrafficLightKind> hovered, TrafficLightKind left);

// Whether a point of a button's square (origin at its top-left corner)
// lies in its circle.
bool hitsTrafficLight(double x, double y);

} // namespace qvn
