/*
 * Draws the switch from the stored value alone. A click hands the opposite value to the callback,
 * and the picture changes only when setValue() comes back with it.
 */
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QPainter>

namespace qvn {

SwitchToggle::SwitchToggle(bool value, Size size, QWidget* parent)
    : QAbstractButton(parent), value_(value), size_(size) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (changed_) changed_(!value_);
    });
}

void SwitchToggle::setValue(bool value) {
    if (value_ == value) return;
    value_ = value;
    update();
}

QSize SwitchToggle::sizeHint() const { return size_ == Size::small ? QSize(30, 18) : QSize(38, 22); }

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that the 1-pixel outline, centred on the path, is not cut
    // off.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(QPen(toQColor(palette::border), 1));
    painter.setBrush(value_ ? toQColor(palette::teal) : toQColor(palette::surface));
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // At 38 × 22 the track spans 0.5 to 37.5 and the knob is 17 wide. It starts at 18.5 when on
    // and at 2.5 when off, leaving a gap of 2 on either side.
    const double x = value_ ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(palette::cream));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace qvn
