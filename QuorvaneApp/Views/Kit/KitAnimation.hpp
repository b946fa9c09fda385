#pragma once
// The kit's eased animations: one value carried from a start to an end over
// a fixed time and handed to a callback at every frame. An animation
// belongs to a view and asks that view's kit root whether motion is
// stilled, by the rule it was made with; stilled, a start hands over the
// end at once. Springs have their own driver under the same rule
// (SpringAnimation).

#include "QuorvaneApp/State/Kit/KitMotion.hpp"

#include <QEasingCurve>

#include <chrono>
#include <functional>

class QObject;
class QVariantAnimation;
class QWidget;

namespace qvn {

// The rule applied to the environment where `view` stands.
bool motionStilled(const QWidget& view, MotionRule rule);

// A Qt animation of `owner` (none when a group takes it) from `from` to
// `to`, handing each value to `step`. Not started, and stilled by nothing:
// for the ice, which follows its own setting.
QVariantAnimation* valueAnimation(QObject* owner, double from, double to, std::chrono::milliseconds duration,
                                  const QEasingCurve& easing, std::function<void(double)> step);

class KitAnimation {
public:
    // `view` holds the animation; this object lives inside it.
    KitAnimation(QWidget& view, std::chrono::milliseconds duration, const QEasingCurve& easing, MotionRule rule,
                 std::function<void(double value)> step);
    ~KitAnimation();
    KitAnimation(const KitAnimation&) = delete;
    KitAnimation& operator=(const KitAnimation&) = delete;

    // Runs from `from` to `to`, stopping a run before; stilled, steps to
    // `to` at once.
    void start(double from, double to);
    // Runs from `from` to `to` again and again until stopped; stilled, not
    // at all.
    void repeat(double from, double to);
    // A run under way goes on towards `to`.
    void setEnd(double to);
    // Leaves the value where it is, without a last step.
    void stop();
    bool running() const;

private:
    QWidget& view_;
    MotionRule rule_;
    QVariantAnimation* animation_;
    std::function<void(double)> step_;
};

} // namespace qvn
