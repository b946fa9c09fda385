#include "QuorvaneApp/Views/Kit/KitButton.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidButtonSurface.hpp"

#include <QFontMetrics>
#include <QPainter>

namespace qvn {

KitButton::KitButton(ButtonRole role, const QString& label, QWidget* parent, bool cheap)
    : QAbstractButton(parent), look_(buttonLook(role)), cheap_(cheap), spring_(*this, MotionRule::never) {
    setText(menuText(label));
    setFont(uiFont(FontDesign::rounded, look_.textPoints, look_.weight));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::pressed, this, [this] { springTo(1); });
    connect(this, &QAbstractButton::released, this, [this] { springTo(0); });
}

QSize KitButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const QSize label(metrics.horizontalAdvance(text()), metrics.height());
    return label + QSize(2 * look_.horizontalPadding, 2 * look_.verticalPadding);
}

QSize KitButton::minimumSizeHint() const { return sizeHint().expandedTo(QAbstractButton::minimumSizeHint()); }

double KitButton::currentScale() const { return 1 - (1 - look_.pressedScale) * progress_; }
double KitButton::currentOpacity() const { return 1 - (1 - look_.pressedOpacity) * progress_; }

void KitButton::showPressProgress(double progress) {
    progress_ = progress;
    update();
}

void KitButton::springTo(double target) {
    const double from = progress_;
    spring_.start(liquidSpring, [this, from, target](double position) {
        progress_ = from + (target - from) * position;
        update();
    });
}

void KitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(currentScale(), currentScale());
    painter.translate(-centre);
    painter.setOpacity(currentOpacity());
    paintLiquidButtonSurface(painter, QRectF(rect()), look_.cornerRadius, look_.tint, cheap_, kitEnvironment(*this),
                             &glass_);
    painter.setPen(toQColor(look_.label));
    painter.drawText(rect().marginsRemoved(QMargins(look_.horizontalPadding, look_.verticalPadding,
                                                    look_.horizontalPadding, look_.verticalPadding)),
                     Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

} // namespace qvn
