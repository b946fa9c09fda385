/*
 * Runs eased values through Qt's variant animation. KitAnimation keeps one Qt animation, a child
 * of the view, for all its runs; start and repeat first stop it, then ask whether motion is
 * stilled, and only then set loops and ends and start it. valueAnimation merely builds an
 * animation and leaves the starting to its caller.
 */
#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"

#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QVariantAnimation>
#include <QWidget>

namespace qvn {

bool motionStilled(const QWidget& view, MotionRule rule) { return motionStilled(kitEnvironment(view), rule); }

QVariantAnimation* valueAnimation(QObject* owner, double from, double to, std::chrono::milliseconds duration,
                                  const QEasingCurve& easing, std::function<void(double)> step) {
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setEasingCurve(easing);
    QObject::connect(animation, &QVariantAnimation::valueChanged,
                     [step = std::move(step)](const QVariant& value) { step(value.toDouble()); });
    return animation;
}

KitAnimation::KitAnimation(QWidget& view, std::chrono::milliseconds duration, const QEasingCurve& easing,
                           MotionRule rule, std::function<void(double)> step)
    : view_(view), rule_(rule), animation_(new QVariantAnimation(&view)), step_(std::move(step)) {
    animation_->setDuration(static_cast<int>(duration.count()));
    animation_->setEasingCurve(easing);
    QObject::connect(animation_, &QVariantAnimation::valueChanged, &view,
                     [this](const QVariant& value) { step_(value.toDouble()); });
}

KitAnimation::~KitAnimation() {
    // The view deletes the Qt animation later than this object goes, and the connected lambda
    // holds `this`, so the connection is cut before stopping.
    QObject::disconnect(animation_, nullptr, nullptr, nullptr);
    animation_->stop();
}

void KitAnimation::start(double from, double to) {
    animation_->stop();
    if (motionStilled(view_, rule_)) {
        step_(to);
        return;
    }
    // A repeat before this leaves the loop count at -1, which would make this run endless.
    animation_->setLoopCount(1);
    animation_->setStartValue(from);
    animation_->setEndValue(to);
    animation_->start();
}

void KitAnimation::repeat(double from, double to) {
    animation_->stop();
    // The callback is not called here, so a stilled view keeps the value it had.
    if (motionStilled(view_, rule_)) return;
    animation_->setLoopCount(-1);
    animation_->setStartValue(from);
    animation_->setEndValue(to);
    animation_->start();
}

void KitAnimation::setEnd(double to) { animation_->setEndValue(to); }

void KitAnimation::stop() { animation_->stop(); }

bool KitAnimation::running() const { return animation_->state() == QAbstractAnimation::Running; }

} // namespace qvn
