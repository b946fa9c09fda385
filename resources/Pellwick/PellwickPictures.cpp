// Draws Pellwick, the round mascot, in the Mac's five conditions into the
// folder given: awake.png (eyes open), sleeping.png (eyes shut, a "z"
// above), hot.png (flushed, a drop of sweat and heat waves), tired.png
// (drooping lids, a flat mouth) and lid-closed.png (asleep on a closed
// laptop). Shapes only, so it needs no fonts and no display. The drawing
// is laid out on a 38-unit square and painted at 320 pixels, so the
// 156-point mascot frame never scales a picture up and the 19-point status
// item scales its copy down.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kUnits = 38;
constexpr int kPixels = 320;

const QColor kInk(0x2b, 0x3a, 0x55);
const QColor kBody(0xf2, 0xc1, 0x4e);
const QColor kCheek(0xf7, 0x9c, 0x8f);

QPen line(const QColor& colour, double width = 2) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawBody(QPainter& painter, const QColor& cheek = kCheek) {
    painter.setPen(QPen(kInk, 2));
    painter.setBrush(kBody);
    painter.drawEllipse(QRectF(4, 6, 30, 28));
    painter.setPen(Qt::NoPen);
    painter.setBrush(cheek);
    painter.drawEllipse(QRectF(8, 22, 6, 4));
    painter.drawEllipse(QRectF(24, 22, 6, 4));
}

void drawOpenEyes(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawEllipse(QRectF(12, 14, 5, 6));
    painter.drawEllipse(QRectF(21, 14, 5, 6));
}

void drawShutEyes(QPainter& painter) {
    painter.setPen(line(kInk));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(11, 15, 7, 5), 180 * 16, 180 * 16);
    painter.drawArc(QRectF(20, 15, 7, 5), 180 * 16, 180 * 16);
}

void drawSmile(QPainter& painter) {
    painter.setPen(line(kInk));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(15, 20, 8, 6), 200 * 16, 140 * 16);
}

void drawZ(QPainter& painter, double left, double top, double side) {
    QPainterPath z;
    z.moveTo(left, top);
    z.lineTo(left + side, top);
    z.lineTo(left, top + side * 7 / 8);
    z.lineTo(left + side, top + side * 7 / 8);
    painter.setPen(line(QColor(0x6f, 0x8f, 0xd8)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(z);
}

void awake(QPainter& painter) {
    drawBody(painter);
    drawOpenEyes(painter);
    drawSmile(painter);
}

void sleeping(QPainter& painter) {
    drawBody(painter);
    drawShutEyes(painter);
    drawZ(painter, 27, 1, 8);
}

void hot(QPainter& painter) {
    drawBody(painter, QColor(0xe8, 0x6a, 0x5a));
    drawOpenEyes(painter);
    painter.setPen(line(kInk));
    painter.drawArc(QRectF(15, 23, 8, 5), 20 * 16, 140 * 16);
    // A drop of sweat on the side of the head.
    QPainterPath drop;
    drop.moveTo(31, 9);
    drop.cubicTo(29, 13, 29, 15, 31, 15.5);
    drop.cubicTo(33, 15, 33, 13, 31, 9);
    painter.setPen(line(QColor(0x3a, 0x8a, 0xc8), 1));
    painter.setBrush(QColor(0x9c, 0xd4, 0xf5));
    painter.drawPath(drop);
    // Heat rising above it.
    painter.setPen(line(QColor(0xe8, 0x93, 0x5a), 1.5));
    painter.setBrush(Qt::NoBrush);
    for (const double x : {11.0, 17.0, 23.0}) {
        QPainterPath wave;
        wave.moveTo(x, 4.5);
        wave.cubicTo(x - 1.5, 3.5, x + 1.5, 2, x, 0.5);
        painter.drawPath(wave);
    }
}

void tired(QPainter& painter) {
    drawBody(painter);
    // Half-open eyes under heavy lids, with shadows beneath.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawChord(QRectF(12, 14, 5, 6), 180 * 16, 180 * 16);
    painter.drawChord(QRectF(21, 14, 5, 6), 180 * 16, 180 * 16);
    painter.setPen(line(kInk, 1.5));
    painter.drawLine(QPointF(11, 17), QPointF(18, 17));
    painter.drawLine(QPointF(20, 17), QPointF(27, 17));
    painter.setPen(line(QColor(0xb0, 0x8a, 0x6a), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(12, 19.5, 5, 2.5), 180 * 16, 180 * 16);
    painter.drawArc(QRectF(21, 19.5, 5, 2.5), 180 * 16, 180 * 16);
    painter.setPen(line(kInk));
    painter.drawLine(QPointF(16.5, 25), QPointF(21.5, 25));
}

void lidClosed(QPainter& painter) {
    painter.save();
    painter.translate(0, -3);
    drawBody(painter);
    drawShutEyes(painter);
    drawSmile(painter);
    painter.restore();
    // The closed laptop it sits on: a thin slab with a lighter lid.
    painter.setPen(QPen(kInk, 1.5));
    painter.setBrush(QColor(0x8a, 0x9a, 0xb0));
    painter.drawRoundedRect(QRectF(2, 31, 34, 5), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc8, 0xd2, 0xe0));
    painter.drawRect(QRectF(3, 32, 32, 1.5));
    drawZ(painter, 30, 1, 6);
}

QImage draw(const std::function<void(QPainter&)>& picture) {
    QImage image(kPixels, kPixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(double(kPixels) / kUnits, double(kPixels) / kUnits);
    picture(painter);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellwick-pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::vector<std::pair<const char*, void (*)(QPainter&)>> pictures{
        {"awake", awake}, {"sleeping", sleeping}, {"hot", hot}, {"tired", tired}, {"lid-closed", lidClosed}};
    for (const auto& [name, picture] : pictures) {
        if (!draw(picture).save(folder + "/" + name + ".png")) {
            std::fprintf(stderr, "pellwick-pictures: cannot write into %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
