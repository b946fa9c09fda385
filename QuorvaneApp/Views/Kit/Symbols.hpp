#pragma once
// The symbol registry: each system-symbol name a view uses has a monochrome
// SVG of our own, compiled into the program. The caller chooses the tint;
// a symbol "at size N" is an N-point square. A name without a picture draws
// a visible placeholder, a crossed box.

#include <QColor>
#include <QPixmap>
#include <QStringList>

#include <string_view>

namespace qvn {

QPixmap symbolPixmap(std::string_view name, int size, const QColor& tint, qreal devicePixelRatio = 1.0);

bool isRegisteredSymbol(std::string_view name);
QStringList registeredSymbols();

} // namespace qvn
