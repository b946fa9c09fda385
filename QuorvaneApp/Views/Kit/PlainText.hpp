#pragma once
// Names, reasons, intents and banners come from other programs and are
// shown as written. Labels take Qt::PlainText; these two helpers cover what
// has no such switch.

#include <QString>

namespace qvn {

// A tooltip that shows its text literally (markup included) and keeps its
// line breaks; empty stays empty, so no tooltip shows.
QString plainToolTip(const QString& text);

// A menu or button text whose "&" is shown rather than read as a shortcut.
QString menuText(QString text);

} // namespace qvn
