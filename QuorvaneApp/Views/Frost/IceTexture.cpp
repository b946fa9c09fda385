/*
 * Draws a square, transparent texture from a list of blooms, discs and strokes, and keeps the
 * result for the rest of the program. Each step in the list is handed to the drawing overload for
 * its type, and later steps land on top of earlier ones. Callers share the one cached image by
 * reference.
 */
#include "QuorvaneApp/Views/Frost/IceTexture.hpp"

#include "QuorvaneApp/Views/Frost/IcePainting.hpp"
#include "QuorvaneApp/State/Frost/IceTexturePrimitives.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace qvn {
namespace {

// The square around the circle, as drawEllipse takes bounds rather than a centre and a radius.
QRectF circleBounds(const IcePoint& centre, double radius) {
    return {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
}

// Past the radius the gradient's ends are transparent, so filling the circle
// alone draws nothing beyond either end.
void drawStep(QPainter& painter, const IceBloom& bloom) {
    QRadialGradient gradient(iceQPoint(bloom.centre), bloom.radius);
    for (const IceGradientStop& stop : kIceBloomStops) gradient.setColorAt(stop.location, iceQColor(stop.colour));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circleBounds(bloom.centre, bloom.radius));
}

void drawStep(QPainter& painter, const IceDisc& disc) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(iceQColor(disc.colour));
    painter.drawEllipse(circleBounds(disc.centre, disc.radius));
}

void drawStep(QPainter& painter, const IceStroke& stroke) {
    QPainterPath path;
    for (const IcePolyline& line : stroke.path) {
        // Each polyline begins a subpath of its own, so no line links it to the one before. It
        // must hold at least one point. Since all of them are stroked as one path, translucent
        // crossings do not build up.
        path.moveTo(iceQPoint(line.front()));
        for (std::size_t i = 1; i < line.size(); ++i) path.lineTo(iceQPoint(line[i]));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(iceQColor(stroke.colour), stroke.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);
}

} // namespace

std::optional<QImage> drawIceTexture() {
    QImage image(kIceTextureSize, kIceTextureSize, QImage::Format_ARGB32_Premultiplied);
    // A null image means that allocation failed, and a painter could not draw on it.
    if (image.isNull()) return std::nullopt;
    // A new image's pixels are uninitialised, so they have to be cleared before anything is
    // blended over them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The steps are y-up; the image's rows run downward.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, kIceTextureSize));
    // The flip above sends y to kIceTextureSize - y, so a step at y = 0 lands on the bottom edge.
    // A new step type needs its own drawStep overload, or the visit does not compile.
    for (const IceTextureStep& step : iceTexturePrimitives()) {
        std::visit([&painter](const auto& shape) { drawStep(painter, shape); }, step);
    }
    // Painting has to end before the image is handed on, as the painter still holds it until then.
    painter.end();
    return image;
}

const std::optional<QImage>& makeIceTexture() {
    // Drawn on the first call only. An empty result is kept too, so a failed allocation is not
    // tried again.
    static const std::optional<QImage> texture = drawIceTexture();
    return texture;
}

} // namespace qvn
