#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qvn {
namespace {

// One pass of a running-average blur along rows (or columns) of the alpha
// channel; three passes come close to a Gaussian.
void boxBlurAlpha(QImage& image, int reach, bool rows) {
    const int width = image.width();
    const int height = image.height();
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    std::vector<int> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto pixel = [&](int i) -> QRgb* {
            return rows ? reinterpret_cast<QRgb*>(image.scanLine(l)) + i : reinterpret_cast<QRgb*>(image.scanLine(i)) + l;
        };
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = qAlpha(*pixel(i));
        int sum = 0;
        const int window = 2 * reach + 1;
        for (int i = -reach; i <= reach; ++i) sum += line[static_cast<std::size_t>(std::clamp(i, 0, length - 1))];
        for (int i = 0; i < length; ++i) {
            *pixel(i) = qRgba(0, 0, 0, sum / window);
            const int leaving = std::clamp(i - reach, 0, length - 1);
            const int entering = std::clamp(i + reach + 1, 0, length - 1);
            sum += line[static_cast<std::size_t>(entering)] - line[static_cast<std::size_t>(leaving)];
        }
    }
}

} // namespace

void paintRoundedPanel(QWidget& widget, std::optional<Srgb> fill, std::optional<Srgb> edge, double radius) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(edge ? QPen(toQColor(*edge), 1) : Qt::NoPen);
    painter.setBrush(fill ? QBrush(toQColor(*fill)) : Qt::NoBrush);
    painter.drawRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QColor toQColor(Srgb colour, double opacity) {
    return QColor::fromRgbF(colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f,
                            static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

QColor toQColor(const Paint& paint) { return toQColor(paint.colour, paint.opacity); }

QBrush gradientBrush(const Gradient& gradient, const QRectF& rect) {
    if (gradient.first == gradient.last) return QBrush(toQColor(gradient.first));
    const QPointF end = gradient.direction == GradientDirection::diagonal ? rect.bottomRight() : rect.bottomLeft();
    QLinearGradient linear(rect.topLeft(), end);
    linear.setColorAt(0, toQColor(gradient.first));
    linear.setColorAt(1, toQColor(gradient.last));
    return QBrush(linear);
}

QPainterPath glassShape(const QRectF& rect, double cornerRadius) {
    const double radius = cornerRadius < 0 ? std::min(rect.width(), rect.height()) / 2 : cornerRadius;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QMarginsF roomBelow(const Shadow& shadow) { return {0, 0, 0, std::ceil(shadow.radius + std::max(0.0, shadow.dy))}; }

namespace {

QImage blurredShadow(const QSizeF& shapeSize, double cornerRadius, const Shadow& shadow, int blur) {
    const QSize canvas = (shapeSize + QSizeF(2.0 * blur, 2.0 * blur)).toSize();
    QImage mask(canvas, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(glassShape(QRectF(QPointF(blur, blur), shapeSize), cornerRadius), Qt::black);
    }
    // The radius is about two standard deviations; three box passes of a
    // third of it each give that spread.
    const int reach = std::max(1, blur / 3);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(mask, reach, true);
        boxBlurAlpha(mask, reach, false);
    }
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(toQColor(shadow.paint));
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tint.drawImage(0, 0, mask);
    return image;
}

} // namespace

const QPixmap& ShadowCache::shadow(const QRectF& shapeRect, double cornerRadius, const Shadow& shadow, QPointF& origin) {
    const int blur = static_cast<int>(std::ceil(shadow.radius));
    origin = QPointF(shadow.dx - blur, shadow.dy - blur);
    if (!picture_.isNull() && size_ == shapeRect.size() && cornerRadius_ == cornerRadius && key_ == shadow) {
        return picture_;
    }
    size_ = shapeRect.size();
    cornerRadius_ = cornerRadius;
    key_ = shadow;
    const QColor colour = toQColor(shadow.paint.colour);
    const QString shared = QString("qvn-shadow %1x%2 %3 %4 %5 %6")
                               .arg(size_.width(), 0, 'g', 17)
                               .arg(size_.height(), 0, 'g', 17)
                               .arg(cornerRadius, 0, 'g', 17)
                               .arg(colour.rgb(), 0, 16)
                               .arg(shadow.paint.opacity, 0, 'g', 17)
                               .arg(shadow.radius, 0, 'g', 17);
    if (!QPixmapCache::find(shared, &picture_)) {
        picture_ = QPixmap::fromImage(blurredShadow(size_, cornerRadius, shadow, blur));
        QPixmapCache::insert(shared, picture_);
    }
    return picture_;
}

void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassRecipe& recipe,
                ShadowCache& shadows) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (recipe.shadow) {
        QPointF origin;
        const QPixmap& picture = shadows.shadow(rect, cornerRadius, *recipe.shadow, origin);
        painter.drawPixmap(rect.topLeft() + origin, picture);
    }
    const QPainterPath shape = glassShape(rect, cornerRadius);
    for (const Gradient& fill : recipe.fills) painter.fillPath(shape, gradientBrush(fill, rect));
    if (recipe.innerStroke) {
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.strokePath(glassShape(inner, cornerRadius < 0 ? cornerRadius : std::max(0.0, cornerRadius - 0.5)),
                           QPen(gradientBrush(*recipe.innerStroke, rect), 1.0));
    }
    painter.restore();
}

} // namespace qvn
