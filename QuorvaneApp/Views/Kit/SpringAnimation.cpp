/*
 * Runs a linear 0 to 1 animation as a clock and asks the spring for its position at each moment.
 */
#include "QuorvaneApp/Views/Kit/SpringAnimation.hpp"

#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"

#include <QWidget>

#include <cmath>

namespace qvn {

SpringAnimation::SpringAnimation(QWidget& view, MotionRule rule)
    : view_(view), rule_(rule), animation_(new QVariantAnimation(&view)) {
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    QObject::connect(animation_, &QVariantAnimation::valueChanged, &view, [this](const QVariant& value) {
        // Progress back to seconds: 0.5 of an 800 ms run is 0.4 s.
        const double seconds = value.toDouble() * animation_->duration() / 1000.0;
        if (step_) step_(spring_.at(seconds).position);
    });
    QObject::connect(animation_, &QVariantAnimation::finished, &view, [this] {
        // The spring may be only nearly at rest when time runs out; this lands it exactly on 1.
        if (step_) step_(1.0);
    });
}

SpringAnimation::~SpringAnimation() {
    // The view owns the animation, which can outlive this object, and its handlers capture `this`.
    QObject::disconnect(animation_, nullptr, nullptr, nullptr);
    animation_->stop();
}

void SpringAnimation::start(const Spring& spring, std::function<void(double)> step) {
    animation_->stop();
    spring_ = spring;
    step_ = std::move(step);
    if (motionStilled(view_, rule_)) {
        if (step_) step_(1.0);
        return;
    }
    animation_->setDuration(static_cast<int>(std::ceil(spring.settlingTime() * 1000)));
    animation_->start();
}

} // namespace qvn
