#include "QuorvaneApp/State/ScreenFit.hpp"

#include <algorithm>

namespace qvn {
namespace {

// `start` moved into [low, high - length]; `low` when the length does not fit.
double keptWithin(double start, double length, double low, double high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

WindowBounds keptOn(const WindowBounds& frame, const WindowBounds& screen) {
    return {keptWithin(frame.x, frame.width, screen.x, screen.x + screen.width),
            keptWithin(frame.y, frame.height, screen.y, screen.y + screen.height), frame.width, frame.height};
}

} // namespace qvn
