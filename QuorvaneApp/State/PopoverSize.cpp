/*
 * Bounds the popover's height by a minimum and by the screen, or by a fixed cap when there is no
 * screen.
 */
#include "QuorvaneApp/State/PopoverSize.hpp"

#include <algorithm>

namespace qvn {
namespace {

constexpr double kWidth = 340;
constexpr double kMinimumHeight = 320;
constexpr double kMaximumHeightWithoutScreen = 720;
constexpr double kScreenMargin = 80;

} // namespace

PopoverSize popoverSize(double fittingHeight, std::optional<double> screenHeight) {
    // The screen limit wins over the minimum: a screen height of 380 gives 300, not 320.
    if (screenHeight) return {kWidth, std::min(*screenHeight - kScreenMargin, std::max(fittingHeight, kMinimumHeight))};
    return {kWidth, std::clamp(fittingHeight, kMinimumHeight, kMaximumHeightWithoutScreen)};
}

} // namespace qvn
