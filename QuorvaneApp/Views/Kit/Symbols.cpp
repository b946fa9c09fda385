/*
 * Turns a symbol name into a tinted pixmap and answers which names exist. All lookups go through
 * the same resource folder. The picture is drawn first and coloured afterwards, so only its
 * coverage matters and not its own colours; the placeholder is tinted in the same way.
 */
#include "QuorvaneApp/Views/Kit/Symbols.hpp"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace qvn {
namespace {

const QString kFolder = QStringLiteral(":/symbols/");

QString fileOf(std::string_view name) {
    return kFolder + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + QStringLiteral(".svg");
}

void drawPlaceholder(QPainter& painter, int size) {
    painter.setPen(QPen(Qt::black, std::max(1.0, size / 10.0)));
    const QRectF box(0.5, 0.5, size - 1.0, size - 1.0);
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

} // namespace

QPixmap symbolPixmap(std::string_view name, int size, const QColor& tint, qreal devicePixelRatio) {
    // Rounded up so that a fractional ratio never leaves too few pixels: 17 at 1.25 is 21.25, so
    // 22.
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is changed and returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(fileOf(name));
        if (renderer.isValid()) {
            renderer.setAspectRatioMode(Qt::KeepAspectRatio);
            renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        } else {
            drawPlaceholder(painter, pixels);
        }
        // The drawing's shape, in the caller's colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
    }
    // Set only after drawing, so that the code above works in device pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

bool isRegisteredSymbol(std::string_view name) { return QFile::exists(fileOf(name)); }

QStringList registeredSymbols() {
    QStringList names;
    for (const QString& file : QDir(kFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        // Drops the four characters of ".svg", which leaves the name as symbolPixmap() takes it.
        names << file.chopped(4);
    }
    return names;
}

} // namespace qvn
