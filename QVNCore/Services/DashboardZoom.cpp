#include "QVNCore/Services/DashboardZoom.hpp"

#include <cmath>

namespace qvn::DashboardZoom {
namespace {

// Virtual key codes of the keys' positions on the keyboard.
constexpr std::uint16_t kEquals = 24;
constexpr std::uint16_t kMinus = 27;
constexpr std::uint16_t kKeypadPlus = 69;
constexpr std::uint16_t kKeypadMinus = 78;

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
    case kEquals:
    case kKeypadPlus:
        return DashboardZoomCommand::grow;
    case kMinus:
    case kKeypadMinus:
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
