#pragma once
// The one driver of the app's springs: a Qt animation that steps a Spring
// through time and hands each position (0 at the start, 1 at rest) to a
// callback. Qt's own easing curves take a bare function and cannot carry a
// spring's two parameters. Starting again stops the run before.

#include "QuorvaneApp/State/Kit/Spring.hpp"

#include <QVariantAnimation>

#include <functional>

namespace qvn {

class SpringAnimation {
public:
    // `owner` holds the animation; this object lives inside it.
    explicit SpringAnimation(QObject* owner);
    ~SpringAnimation();
    SpringAnimation(const SpringAnimation&) = delete;
    SpringAnimation& operator=(const SpringAnimation&) = delete;

    void start(const Spring& spring, std::function<void(double position)> step);
    // Leaves the value where it is, without a last step.
    void stop() { animation_->stop(); }
    bool running() const { return animation_->state() == QAbstractAnimation::Running; }

private:
    QVariantAnimation* animation_;
    Spring spring_;
    std::function<void(double)> step_;
};

} // namespace qvn
