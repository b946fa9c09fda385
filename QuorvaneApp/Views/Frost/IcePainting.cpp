/*
 * Converts the ice's plain colour, rectangle and point values to Qt's, and turns a named timing
 * into an easing curve. An animation is built by combining such a curve with a duration in whole
 * milliseconds; the caller has to start it.
 */
#include "QuorvaneApp/Views/Frost/IcePainting.hpp"

#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"

#include <cmath>

namespace qvn {

QColor iceQColor(const IceColour& colour) { return iceQColor(colour, colour.alpha); }

// The given alpha takes the place of the colour's own; the two are not multiplied.
QColor iceQColor(const IceColour& colour, double alpha) {
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue), static_cast<float>(alpha));
}

QRectF iceQRect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

QPointF iceQPoint(const IcePoint& point) { return {point.x, point.y}; }

QEasingCurve iceEasing(IceTiming timing) {
    // The common cubic Bézier timing curves from (0, 0) to (1, 1).
    const auto bezier = [](QPointF first, QPointF second) {
        // The segment starts at (0, 0) implicitly, so only the two control points vary. It must
        // end at (1, 1) for the animation to arrive at its final value.
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(first, second, QPointF(1, 1));
        return curve;
    };
    switch (timing) {
    case IceTiming::linear:
        return QEasingCurve(QEasingCurve::Linear);
    case IceTiming::easeIn:
        return bezier({0.42, 0}, {1, 1});
    case IceTiming::easeOut:
        return bezier({0, 0}, {0.58, 1});
    case IceTiming::easeInEaseOut:
        return bezier({0.42, 0}, {0.58, 1});
    }
    // Reached only by a value outside the enumerators, which then runs linearly.
    return QEasingCurve(QEasingCurve::Linear);
}

QVariantAnimation* iceAnimation(QObject* owner, double from, double to, double seconds, IceTiming timing,
                                std::function<void(double)> step) {
    // Rounds to the nearest millisecond: 0.25 s gives 250, and anything under half a millisecond
    // gives 0.
    return valueAnimation(owner, from, to, std::chrono::milliseconds(std::lround(seconds * 1000)), iceEasing(timing),
                          std::move(step));
}

} // namespace qvn
