// Draws Pellwick, the round mascot of the status item, awake (eyes open)
// and sleeping (eyes shut, a small "z" above), into awake.png and
// sleeping.png of the folder given. Shapes only, so it needs no fonts and
// no display.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kSize = 38;  // twice the 19-point item, for sharp scaling

void drawBody(QPainter& painter) {
    painter.setPen(QPen(QColor(0x2b, 0x3a, 0x55), 2));
    painter.setBrush(QColor(0xf2, 0xc1, 0x4e));
    painter.drawEllipse(QRectF(4, 6, 30, 28));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf7, 0x9c, 0x8f));
    painter.drawEllipse(QRectF(8, 22, 6, 4));
    painter.drawEllipse(QRectF(24, 22, 6, 4));
}

QImage awake() {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBody(painter);
    painter.setBrush(QColor(0x2b, 0x3a, 0x55));
    painter.drawEllipse(QRectF(12, 14, 5, 6));
    painter.drawEllipse(QRectF(21, 14, 5, 6));
    painter.setPen(QPen(QColor(0x2b, 0x3a, 0x55), 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(15, 20, 8, 6), 200 * 16, 140 * 16);
    return image;
}

QImage sleeping() {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBody(painter);
    painter.setPen(QPen(QColor(0x2b, 0x3a, 0x55), 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(11, 15, 7, 5), 180 * 16, 180 * 16);
    painter.drawArc(QRectF(20, 15, 7, 5), 180 * 16, 180 * 16);
    QPainterPath z;
    z.moveTo(27, 1);
    z.lineTo(35, 1);
    z.lineTo(27, 8);
    z.lineTo(35, 8);
    painter.setPen(QPen(QColor(0x6f, 0x8f, 0xd8), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(z);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellwick-pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool saved = awake().save(folder + "/awake.png") && sleeping().save(folder + "/sleeping.png");
    if (!saved) std::fprintf(stderr, "pellwick-pictures: cannot write into %s\n", argv[1]);
    return saved ? 0 : 1;
}
