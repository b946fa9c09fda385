#pragma once
// The snowflake badge the Status tab lays on the mascot's bottom-trailing
// corner: it grows in from nothing with spring(0.5, 1.0) and fades and
// shrinks away in a 0.25-s ease-out; without animation under low motion or
// Reduce motion.

#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"
#include "QuorvaneApp/Views/Kit/SpringAnimation.hpp"

#include <QWidget>

namespace qvn {

class FreezeBadge final : public QWidget {
public:
    explicit FreezeBadge(QWidget* parent = nullptr);

    void setShown(bool shown);
    // 0 hidden, 1 fully shown.
    double progress() const { return progress_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step(double progress);

    double progress_ = 0;
    SpringAnimation spring_;
    KitAnimation fade_;
};

} // namespace qvn
