/*
 * Draws an arc at an angle that a repeating animation moves on. The animation runs from show to
 * hide, so a hidden spinner causes no repaints.
 */
#include "QuorvaneApp/Views/Feedback/SendSpinner.hpp"

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QPainter>

namespace qvn {

SendSpinner::SendSpinner(QWidget* parent)
    : QWidget(parent), turn_(*this, std::chrono::seconds(1), QEasingCurve::Linear, MotionRule::lowMotion,
                             [this](double angle) {
                                 angle_ = angle;
                                 update();
                             }) {
    setFixedSize(12, 12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SendSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_.repeat(0, 360);
}

void SendSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_.stop();
}

void SendSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(toQColor(palette::inkOnAmber), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen reaches 0.8 to each side of its path, so an inset of 1.5 keeps the stroke inside the
    // widget.
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts sixteenths of a degree anticlockwise; the minus turns the arc clockwise, 90
    // degrees becoming -1440.
    painter.drawArc(ring, static_cast<int>(-angle_ * 16), 270 * 16);
}

} // namespace qvn
