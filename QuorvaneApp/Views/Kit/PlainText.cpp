/*
 * Escapes text for two places where Qt interprets it: rich text in tooltips and mnemonics in
 * menus.
 */
#include "QuorvaneApp/Views/Kit/PlainText.hpp"

namespace qvn {

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace qvn
