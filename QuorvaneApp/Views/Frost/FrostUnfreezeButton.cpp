/*
 * Paints a capsule button with a symbol and a title, and runs a stored action when it is clicked.
 * Enter and leave events set a hover flag and queue a repaint, and painting then picks the
 * capsule's colours from that flag. The click signal leads to the same public call that other code
 * can use to run the action directly.
 */
#include "QuorvaneApp/Views/Frost/FrostUnfreezeButton.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Frost/IcePainting.hpp"
#include "QuorvaneApp/State/Frost/PillModel.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace qvn {
namespace {

constexpr int kSymbolSize = 13;
constexpr double kSymbolGap = 4;

// Strokes the shape one unit wide, centred on its edge, so half of the line falls outside the
// rectangle. The brush is cleared because the capsule's fill would otherwise be painted again.
void strokeRounded(QPainter& painter, const RoundedRect& shape, const IceColour& colour) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(iceQColor(colour), 1));
    painter.drawRoundedRect(iceQRect(shape.rect), shape.cornerRadius, shape.cornerRadius);
}

void paintCapsule(QPainter& painter, QSizeF size, bool hovering) {
    const PillCapsule capsule = pillCapsule(size.width(), size.height());
    const PillColours colours = pillColours(hovering);
    const QRectF outline = iceQRect(capsule.outline.rect);
    // The gradient spans the outline's own top and bottom rather than the widget's, so both end
    // colours fall exactly on the capsule's edges.
    QLinearGradient fill(outline.topLeft(), outline.bottomLeft());
    fill.setColorAt(0, iceQColor(colours.top));
    fill.setColorAt(1, iceQColor(colours.bottom));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(outline, capsule.outline.cornerRadius, capsule.outline.cornerRadius);
    // The highlight goes first, so the outline covers it wherever the two strokes meet.
    strokeRounded(painter, capsule.highlight, colours.highlight);
    strokeRounded(painter, capsule.outline, colours.outline);
}

} // namespace

FrostUnfreezeButton::FrostUnfreezeButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFont(uiFont(FontDesign::rounded, 12, 600));
    setText(uiString(pillTitle()));
    setToolTip(uiString(pillToolTip()));
    setAccessibleName(uiString(pillAccessibleName()));
    setAttribute(Qt::WA_Hover);
    // The lambda needs no separate context object: the button is the sender, and the connection
    // ends with it.
    QObject::connect(this, &QAbstractButton::clicked, [this] { fire(); });
}

void FrostUnfreezeButton::fire() {
    // Until an action has been set, a click does nothing.
    if (!action_) return;
    // A copy: the action may drop this button while it runs.
    const std::function<void()> action = action_;
    action();
}

void FrostUnfreezeButton::setHovering(bool hovering) {
    hovering_ = hovering;
    update();
}

void FrostUnfreezeButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void FrostUnfreezeButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

// The symbol leads the title; both sit centred together.
void FrostUnfreezeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCapsule(painter, size(), hovering_);
    // A painter opened on the widget starts with the widget's font, so the width measured here is
    // that of the title drawn below.
    const double titleWidth = QFontMetricsF(font()).horizontalAdvance(text());
    // For a width of 150 and a title 60 wide, left is (150 - 13 - 4 - 60) / 2 = 36.5, and the
    // title starts at 53.5.
    const double left = (width() - kSymbolSize - kSymbolGap - titleWidth) / 2;
    const QPixmap symbol = symbolPixmap("snowflake", kSymbolSize, iceQColor(kPillSymbolTint), devicePixelRatioF());
    painter.drawPixmap(QPointF(left, (height() - kSymbolSize) / 2.0), symbol);
    painter.setPen(Qt::white);
    // The extra unit of width keeps rounding in the measured advance from cutting the last glyph.
    painter.drawText(QRectF(left + kSymbolSize + kSymbolGap, 0, titleWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace qvn
