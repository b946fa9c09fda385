#pragma once
// The one driver of the app's springs: a Qt animation that steps a Spring
// through time and hands each position (0 at the start, 1 at rest) to a
// callback. Qt's own easing curves take a bare function and cannot carry a
// spring's two parameters. Starting again stops the run before; where the
// view's motion is stilled by the spring's rule (KitAnimation), a start
// hands over the rest position at once.

#include "QuorvaneApp/State/Kit/KitMotion.hpp"
#include "QuorvaneApp/State/Kit/Spring.hpp"

#include <QVariantAnimation>

#include <functional>

class QWidget;

namespace qvn {

class SpringAnimation {
public:
    // `view` holds the animation; this object lives inside it.
    SpringAnimation(QWidget& view, MotionRule rule);
    ~SpringAnimation();
    SpringAnimation(const SpringAnimation&) = delete;
    SpringAnimation& operator=(const SpringAnimation&) = delete;

    void start(const Spring& spring, std::function<void(double position)> step);
    // Leaves the value where it is, without a last step.
    void stop() { animation_->stop(); }
    bool running() const { return animation_->state() == QAbstractAnimation::Running; }

private:
    QWidget& view_;
    MotionRule rule_;
    QVariantAnimation* animation_;
    Spring spring_;
    std::function<void(double)> step_;
};

} // namespace qvn
