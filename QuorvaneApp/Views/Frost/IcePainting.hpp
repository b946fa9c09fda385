#pragma once
// What the ice's Qt drawings share: its colours and points as Qt takes
// them, the timing curves its animations use, and one animated value
// handed to a callback at every step.

#include "QuorvaneApp/State/Frost/IceDrawing.hpp"

#include <QColor>
#include <QEasingCurve>
#include <QPointF>
#include <QRectF>

#include <functional>

class QObject;
class QVariantAnimation;

namespace qvn {

QColor iceQColor(const IceColour& colour);
QColor iceQColor(const IceColour& colour, double alpha);
QRectF iceQRect(const Rect& rect);
QPointF iceQPoint(const IcePoint& point);

// The standard timing curves of the ice's animations.
enum class IceTiming { linear, easeIn, easeOut, easeInEaseOut };
QEasingCurve iceEasing(IceTiming timing);

// An animation of `owner` from `from` to `to` over `seconds`, calling `step`
// with each value. Not started. Low motion leaves the ice alone: how it
// comes and goes is its own setting.
QVariantAnimation* iceAnimation(QObject* owner, double from, double to, double seconds, IceTiming timing,
                                std::function<void(double)> step);

} // namespace qvn
