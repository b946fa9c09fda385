/*
 * Paints a circle in the colour of the active flag; a change of the flag is stored and then
 * repainted.
 */
#include "QuorvaneApp/Views/Kit/StatusDot.hpp"

#include "QuorvaneApp/State/Kit/SharedViewLooks.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QPainter>

namespace qvn {

StatusDot::StatusDot(bool active, QWidget* parent) : QWidget(parent), active_(active) {
    setFixedSize(StatusDotLook::size, StatusDotLook::size);
}

void StatusDot::setActive(bool active) {
    active_ = active;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without an outline the ellipse fills the fixed square right to its edges.
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(statusDotColour(active_)));
    painter.drawEllipse(QRectF(rect()));
}

} // namespace qvn
