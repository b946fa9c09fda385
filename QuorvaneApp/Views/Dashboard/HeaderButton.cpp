/*
 * Paints one header control as a liquid button: its text, if it has one, on the left and its
 * symbol on the right, or the symbol alone. sizeHint and paintEvent work from the same paddings
 * and symbol size, so a change to one needs the same change in the other.
 */
#include "QuorvaneApp/Views/Dashboard/HeaderButton.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidButtonSurface.hpp"

#include <QFontMetrics>
#include <QPainter>

namespace qvn {
namespace {

// Counted in sizeHint only; painting gets the gap by setting the symbol against the right edge.
constexpr int kGap = 5;

} // namespace

HeaderButton::HeaderButton(const HeaderControl& control, QWidget* parent)
    : QAbstractButton(parent), control_(control), look_(buttonLook(ButtonRole::secondary)) {
    if (!control_.text.text.empty()) setText(menuText(uiString(control_.text)));
    setFont(uiFont(FontDesign::rounded, control_.symbolPoints, 500));
    setToolTip(plainToolTip(uiString(control_.help)));
    setAccessibleName(uiString(control_.accessibleName));
    setCursor(Qt::PointingHandCursor);
    if (control_.keepsIdealSize) setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HeaderButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int symbol = static_cast<int>(control_.symbolPoints);
    // With text 40 wide and a symbol of 12, the content is 40 + 5 + 12 = 57 wide before padding;
    // without text it is just 12.
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + kGap;
    return {textWidth + symbol + 2 * look_.horizontalPadding,
            std::max(metrics.height(), symbol) + 2 * look_.verticalPadding};
}

void HeaderButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that surface, text and symbol fade together while pressed.
    if (isDown()) painter.setOpacity(look_.pressedOpacity);
    paintLiquidButtonSurface(painter, QRectF(rect()), look_.cornerRadius, look_.tint, false, kitEnvironment(*this),
                             &glass_);
    const QRect inner = rect().marginsRemoved(
        QMargins(look_.horizontalPadding, look_.verticalPadding, look_.horizontalPadding, look_.verticalPadding));
    const int symbol = static_cast<int>(control_.symbolPoints);
    const QColor ink = toQColor(look_.label);
    painter.setPen(ink);
    int x = inner.left();
    if (!text().isEmpty()) {
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
        // QRect::right is the last pixel inside, hence the + 1: with inner starting at 10 and 57
        // wide, right is 66 and the symbol starts at 55, 5 after the text's end.
        x = inner.right() + 1 - symbol;
    }
    painter.drawPixmap(QPoint(x, inner.center().y() - symbol / 2),
                       symbolPixmap(control_.symbol, symbol, ink, devicePixelRatioF()));
}

} // namespace qvn
