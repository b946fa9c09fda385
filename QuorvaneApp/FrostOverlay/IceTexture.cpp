/*
 * Paints a list of vector steps, in list order, into a square transparent image and keeps the
 * result for the whole process. Each step is a variant whose held type selects a drawStep
 * overload, and each overload sets both pen and brush, so nothing carries over from the step
 * before. Coordinates stay y-up in the helpers; the painter's transform flips them.
 */
#include "QuorvaneApp/FrostOverlay/IceTexture.hpp"

#include "QuorvaneApp/State/Frost/IceTexturePrimitives.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace qvn {
namespace {

QColor textureColour(const IceColour& colour) {
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue), static_cast<float>(colour.alpha));
}

QPointF texturePoint(const IcePoint& point) { return {point.x, point.y}; }

// Centre (10, 20) with radius 5 gives a 10 by 10 box starting at (5, 15).
QRectF circleBounds(const IcePoint& centre, double radius) {
    return {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
}

// Past the radius the gradient's ends are transparent, so filling the circle
// alone draws nothing beyond either end.
void drawStep(QPainter& painter, const IceBloom& bloom) {
    QRadialGradient gradient(texturePoint(bloom.centre), bloom.radius);
    for (const IceGradientStop& stop : kIceBloomStops) gradient.setColorAt(stop.location, textureColour(stop.colour));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circleBounds(bloom.centre, bloom.radius));
}

void drawStep(QPainter& painter, const IceDisc& disc) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(textureColour(disc.colour));
    painter.drawEllipse(circleBounds(disc.centre, disc.radius));
}

void drawStep(QPainter& painter, const IceStroke& stroke) {
    QPainterPath path;
    for (const IcePolyline& line : stroke.path) {
        // Each line needs at least one point, because front() is read unchecked. moveTo starts a
        // separate subpath, so consecutive lines are not joined.
        path.moveTo(texturePoint(line.front()));
        for (std::size_t i = 1; i < line.size(); ++i) path.lineTo(texturePoint(line[i]));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(textureColour(stroke.colour), stroke.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);
}

} // namespace

std::optional<QImage> drawIceTexture() {
    QImage image(kIceTextureSize, kIceTextureSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    // A new QImage holds uninitialised pixels, which would show wherever no step paints.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The steps are y-up; the image's rows run downward.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, kIceTextureSize));
    for (const IceTextureStep& step : iceTexturePrimitives()) {
        std::visit([&painter](const auto& shape) { drawStep(painter, shape); }, step);
    }
    // The painter is still in scope at the return, so it has to let go of the image before that is
    // moved out.
    painter.end();
    return image;
}

// Drawn on the first call only. A failed allocation is kept as well, so later calls return the
// same empty result without retrying.
const std::optional<QImage>& makeIceTexture() {
    static const std::optional<QImage> texture = drawIceTexture();
    return texture;
}

} // namespace qvn
