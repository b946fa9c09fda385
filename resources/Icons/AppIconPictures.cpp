// Draws the two application icons into icon-quorvane-mark-dark.png and
// icon-quorvane-mark-light.png of the folder given: a rounded tile (charcoal
// or warm ivory) with the quorvane marks on it, a blue ring, a white or
// graphite tail through its lower right and a coral dot above. Shapes only,
// so it needs no fonts and no display.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kSize = 512;

struct Palette {
    QColor tile;
    QColor rim;
    QColor tail;
};

const QColor kBlue(0x4a, 0x7b, 0xec);
const QColor kCoral(0xef, 0x7a, 0x5f);

QImage icon(const Palette& palette) {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kSize / 100.0, kSize / 100.0);

    painter.setPen(QPen(palette.rim, 1.2));
    painter.setBrush(palette.tile);
    painter.drawRoundedRect(QRectF(6, 6, 88, 88), 20, 20);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kBlue, 9, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QPointF(45, 52), 22, 22);

    QPainterPath tail;
    tail.moveTo(54, 61);
    tail.quadTo(64, 72, 76, 76);
    painter.setPen(QPen(palette.tail, 8, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(tail);

    painter.setPen(Qt::NoPen);
    painter.setBrush(kCoral);
    painter.drawEllipse(QPointF(73, 26), 7, 7);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: app-icon-pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const Palette dark{QColor(0x26, 0x28, 0x2e), QColor(0x3c, 0x3f, 0x48), QColor(0xf4, 0xf4, 0xf6)};
    const Palette light{QColor(0xf7, 0xf0, 0xe1), QColor(0xdd, 0xd2, 0xbc), QColor(0x3a, 0x3d, 0x45)};
    const bool saved = icon(dark).save(folder + "/icon-quorvane-mark-dark.png") &&
                       icon(light).save(folder + "/icon-quorvane-mark-light.png");
    if (!saved) std::fprintf(stderr, "app-icon-pictures: cannot write into %s\n", argv[1]);
    return saved ? 0 : 1;
}
