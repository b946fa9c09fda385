/*
 * Turns presses into a sprung progress value that scales and fades the whole drawing. The pressed
 * and released signals start the spring, its callback stores progress_ and asks for a repaint, and
 * paintEvent derives scale and opacity from it. Layout hangs on leadingWidth: it widens the size
 * hint and narrows the label area, from which the text's place and then the leading widget's place
 * follow.
 */
#include "QuorvaneApp/Views/Kit/KitButton.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidButtonSurface.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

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
    int height = metrics.height();
    if (leadingWidth() > 0) height = std::max(height, leading_->height());
    const QSize label(leadingWidth() + metrics.horizontalAdvance(text()), height);
    return label + QSize(2 * look_.horizontalPadding, 2 * look_.verticalPadding);
}

QSize KitButton::minimumSizeHint() const { return sizeHint().expandedTo(QAbstractButton::minimumSizeHint()); }

// Linear between rest and fully pressed: with a pressed scale of 0.97, a progress of 0.5 gives
// 0.985. The progress is not clamped, so a spring position beyond its target carries the scale
// along.
double KitButton::currentScale() const { return 1 - (1 - look_.pressedScale) * progress_; }
double KitButton::currentOpacity() const { return 1 - (1 - look_.pressedOpacity) * progress_; }

void KitButton::showPressProgress(double progress) {
    progress_ = progress;
    update();
}

void KitButton::springTo(double target) {
    // The run starts from the current progress, so a release halfway through a press does not
    // jump: from 0.4 to 0, position 0.5 gives 0.2.
    const double from = progress_;
    spring_.start(liquidSpring, [this, from, target](double position) {
        progress_ = from + (target - from) * position;
        update();
    });
}

void KitButton::setLeading(QWidget* widget, int spacing) {
    leading_ = widget;
    leadingSpacing_ = spacing;
    widget->setParent(this);
    // Clicks on the widget have to reach the button beneath it.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->installEventFilter(this);
    placeLeading();
    updateGeometry();
}

int KitButton::leadingWidth() const {
    // isHidden tells an explicit hide from a parent not yet shown, so the room is already counted
    // before the window appears.
    return leading_ != nullptr && !leading_->isHidden() ? leading_->width() + leadingSpacing_ : 0;
}

// The text is centred in the padded area less the leading widget's room,
// so text and widget together sit centred.
QRect KitButton::labelArea() const {
    QRect area = rect().marginsRemoved(
        QMargins(look_.horizontalPadding, look_.verticalPadding, look_.horizontalPadding, look_.verticalPadding));
    area.setLeft(area.left() + leadingWidth());
    return area;
}

QRectF KitButton::textRect() const {
    const QRectF area(labelArea());
    const double advance = QFontMetricsF(font()).horizontalAdvance(text());
    return {area.center().x() - advance / 2, area.top(), advance, area.height()};
}

// Puts the widget `leadingSpacing_` before the text. With a button 200 wide, padding 20, a widget
// of 16 and spacing 8, the label area runs from 44 to 180; a text of 80 starts at 72 and the
// widget at 48, so the row from 48 to 152 is centred on 100.
void KitButton::placeLeading() {
    if (leading_ == nullptr) return;
    const QRectF text = textRect();
    leading_->move(qRound(text.left()) - leadingSpacing_ - leading_->width(),
                   qRound(text.center().y() - leading_->height() / 2.0));
}

void KitButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeLeading();
}

// Shown or hidden, the leading widget changes the room the label needs.
bool KitButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == leading_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        updateGeometry();
        placeLeading();
        update();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void KitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin, scaling and moving back shrinks the drawing about its
    // middle; scaling alone would pull it towards the top left corner.
    painter.translate(centre);
    painter.scale(currentScale(), currentScale());
    painter.translate(-centre);
    painter.setOpacity(currentOpacity());
    paintLiquidButtonSurface(painter, QRectF(rect()), look_.cornerRadius, look_.tint, cheap_, kitEnvironment(*this),
                             &glass_);
    painter.setPen(toQColor(look_.label));
    painter.drawText(labelArea(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

} // namespace qvn
