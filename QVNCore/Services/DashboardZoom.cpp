/*
 * Maps key presses to zoom commands and scales a size within bounds, as pure functions without
 * state.
 */
#include "QVNCore/Services/DashboardZoom.hpp"

#include <cmath>

namespace qvn::DashboardZoom {
namespace {

// A side of 1000 with factor 0.9 gives 900; a minimum of 950 raises that to 950, and a maximum of
// 920 then lowers it to 920.
double scaledSide(double side, double factor, double minimum, double maximum) {
    double result = std::round(side * factor);
    if (result <= minimum) result = minimum;
    if (maximum < result) result = maximum;
    return result;
}

} // namespace

std::optional<DashboardZoomCommand> command(std::uint16_t keyCode, bool control, bool option) {
    if (!control || option) return std::nullopt;
    switch (keyCode) {
    case equalsKey:
    case keypadPlusKey:
        return DashboardZoomCommand::grow;
    case minusKey:
    case keypadMinusKey:
        return DashboardZoomCommand::shrink;
    default:
        return std::nullopt;
    }
}

ViewportSize scaled(ViewportSize size, double factor, ViewportSize minimum, ViewportSize maximum) {
    return {scaledSide(size.width, factor, minimum.width, maximum.width),
            scaledSide(size.height, factor, minimum.height, maximum.height)};
}

} // namespace qvn::DashboardZoom
