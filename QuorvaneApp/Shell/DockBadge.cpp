/*
 * Draws the badge into a copy of the icon, taking each measure from the icon's shorter side so
 * that the badge scales with it.
 */
#include "QuorvaneApp/Shell/DockBadge.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"

#include <QPainter>

#include <algorithm>

namespace qvn {

QImage withBadge(const QImage& icon, const std::optional<std::string>& label) {
    if (!label) return icon;
    QImage badged = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString text = QString::fromStdString(*label);
    const double side = std::min(badged.width(), badged.height());
    // On a 100 by 100 icon the badge is 40 high and sits 2 from the top and right edges. Text up
    // to 20 wide keeps it a disc; wider text stretches it to the left.
    const double height = side * 0.4;
    QFont font = uiFont(FontDesign::standard, height * 0.62, 700);
    const QFontMetricsF metrics(font);
    // A pill for counts of more than one digit, a disc otherwise.
    const double width = std::max(height, metrics.horizontalAdvance(text) + height * 0.5);
    const QRectF badge(badged.width() - width - side * 0.02, side * 0.02, width, height);

    QPainter painter(&badged);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), side * 0.02));
    painter.setBrush(QColor(0xe8, 0x5d, 0x4a));
    painter.drawRoundedRect(badge, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(QColor(0xff, 0xff, 0xff));
    painter.drawText(badge, Qt::AlignCenter, text);
    return badged;
}

} // namespace qvn
