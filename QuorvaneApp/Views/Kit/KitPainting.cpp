/*
 * Draws glass as a blurred shadow under gradient fills and an optional inner stroke. The cached
 * paintGlass copies a finished picture from the piece's GlassCache when the painter allows a
 * pixel-exact copy, and otherwise falls back to the overload that draws the layers directly. Both
 * take shadows from shadowPicture, which keeps them in the application-wide QPixmapCache and, for
 * large plain shapes, stretches one small blurred picture instead of blurring the full size.
 */
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QTransform>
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
        // The line is copied first because the results overwrite the pixels that later windows
        // still have to read.
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = qAlpha(*pixel(i));
        int sum = 0;
        const int window = 2 * reach + 1;
        // The sum for pixel 0, with the end pixels repeated beyond the line. At reach 1, the
        // alphas 0, 0, 255, 0, 0 become 0, 85, 85, 85, 0.
        for (int i = -reach; i <= reach; ++i) sum += line[static_cast<std::size_t>(std::clamp(i, 0, length - 1))];
        for (int i = 0; i < length; ++i) {
            *pixel(i) = qRgba(0, 0, 0, sum / window);
            const int leaving = std::clamp(i - reach, 0, length - 1);
            const int entering = std::clamp(i + reach + 1, 0, length - 1);
            // Sliding the window swaps one value for another, so the cost per pixel does not grow
            // with the reach.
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
    // Inset by half a pixel, a one-pixel edge fills the outermost pixels instead of being cut in
    // half by the widget's border.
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
    // A negative radius asks for a capsule, rounded by half the shorter side: 100 by 30 gets 15.
    const double radius = cornerRadius < 0 ? std::min(rect.width(), rect.height()) / 2 : cornerRadius;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A radius of 16 with a dy of 10 needs 26 below. A shadow moved upwards still gets its full
// radius, since a negative dy counts as 0.
QMarginsF roomBelow(const Shadow& shadow) { return {0, 0, 0, std::ceil(shadow.radius + std::max(0.0, shadow.dy))}; }

namespace {

// The shadow's place, relative to the shape's rectangle, and its blur in
// whole points.
int blurOf(const Shadow& shadow) { return static_cast<int>(std::ceil(shadow.radius)); }
// The blurred canvas begins `blur` before the shape on both axes, so that margin is taken off the
// shadow's own offset.
QPointF shadowOrigin(const Shadow& shadow) { return {shadow.dx - blurOf(shadow), shadow.dy - blurOf(shadow)}; }

// The shape's alpha, blurred, on a canvas `blur` wider on every side.
QImage blurredMask(const QSizeF& shapeSize, double cornerRadius, int blur) {
    const QSize canvas = (shapeSize + QSizeF(2.0 * blur, 2.0 * blur)).toSize();
    QImage mask(canvas, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the blur writes to the image's pixels directly.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(glassShape(QRectF(QPointF(blur, blur), shapeSize), cornerRadius), Qt::black);
    }
    // The radius is about two standard deviations; three box passes of a
    // third of it each give that spread.
    const int reach = std::max(1, blur / 3);
    // With a blur of 16 the reach is 5, so three passes spread the alpha by 15 pixels, within the
    // canvas's margin of 16.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(mask, reach, true);
        boxBlurAlpha(mask, reach, false);
    }
    return mask;
}

QImage tinted(const QImage& mask, const Shadow& shadow) {
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(toQColor(shadow.paint));
    QPainter tint(&image);
    // DestinationIn keeps the flat colour only as far as the mask is opaque, so the result's alpha
    // is the paint's opacity times the mask's.
    tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tint.drawImage(0, 0, mask);
    return image;
}

// How far from each end of a side the blurred shape still changes along
// it: the corner, a pixel of its edge's smoothing and the blur's reach.
// Every line of the shape further in than that reads the same.
int settledFrom(double cornerRadius, int blur) {
    // A corner of 12 with a blur of 16 settles after 12 + 1 + 15 = 28 pixels.
    return static_cast<int>(std::ceil(cornerRadius)) + 1 + 3 * std::max(1, blur / 3);
}

// Where a line of a long side takes its pixels from the small picture
// whose sides settle at `middle`: its start and end from the small one's,
// everything between from the middle line.
int smallIndex(int index, int length, int smallLength, int middle) {
    if (index < middle) return index;
    if (index >= length - (smallLength - middle - 1)) return index - (length - smallLength);
    return middle;
}

// The small shape's shadow stretched along its settled middle lines to
// `canvas`.
QImage stretched(const QImage& small, const QSize& canvas, int middle) {
    QImage image(canvas, small.format());
    const int smallWidth = small.width();
    // The pixels after the middle one. The canvas must be no smaller than the small picture, or
    // the copied start and end would overlap; blurredShadow checks this beforehand.
    const int tail = smallWidth - middle - 1;
    for (int y = 0; y < canvas.height(); ++y) {
        const int line = smallIndex(y, canvas.height(), small.height(), middle);
        const auto* from = reinterpret_cast<const QRgb*>(small.constScanLine(line));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::copy(from, from + middle, to);
        std::fill(to + middle, to + canvas.width() - tail, from[middle]);
        std::copy(from + middle + 1, from + smallWidth, to + canvas.width() - tail);
    }
    return image;
}

QImage blurredShadow(const QSizeF& shapeSize, double cornerRadius, const Shadow& shadow) {
    const int blur = blurOf(shadow);
    const int settled = settledFrom(cornerRadius, blur);
    const int smallSide = 2 * settled + 1;
    const bool wholePixels = shapeSize == QSizeF(shapeSize.toSize());
    // Stretching needs corners that do not depend on the size, edges on whole pixels and sides
    // long enough to settle. Capsules, fractional sizes and small shapes are blurred whole.
    if (cornerRadius < 0 || !wholePixels || shapeSize.width() < smallSide || shapeSize.height() < smallSide) {
        return wholeBlurredShadow(shapeSize, cornerRadius, shadow);
    }
    // The shape's size is left out of the key, so shapes of different sizes share one small
    // picture.
    const QString key = QString("qvn-shadow-corners %1 %2 %3 %4 %5")
                            .arg(cornerRadius, 0, 'g', 17)
                            .arg(blur)
                            .arg(toQColor(shadow.paint.colour).rgb(), 0, 16)
                            .arg(shadow.paint.opacity, 0, 'g', 17)
                            .arg(shadow.radius, 0, 'g', 17);
    QPixmap corners;
    QImage small;
    if (QPixmapCache::find(key, &corners)) {
        // stretched copies raw 32-bit pixels, while a pixmap may hand back an image in another
        // format.
        small = corners.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        small = tinted(blurredMask(QSizeF(smallSide, smallSide), cornerRadius, blur), shadow);
        QPixmapCache::insert(key, QPixmap::fromImage(small));
    }
    // The small canvas is 2 * (blur + settled) + 1 wide, so this index is its central pixel.
    return stretched(small, (shapeSize + QSizeF(2.0 * blur, 2.0 * blur)).toSize(), blur + settled);
}

void paintFillsAndStroke(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassRecipe& recipe) {
    const QPainterPath shape = glassShape(rect, cornerRadius);
    for (const Gradient& fill : recipe.fills) painter.fillPath(shape, gradientBrush(fill, rect));
    if (recipe.innerStroke) {
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        // The stroke's path lies half a point inside the shape, so its radius shrinks by the same
        // half to stay concentric. A negative radius passes through unchanged to remain a capsule.
        painter.strokePath(glassShape(inner, cornerRadius < 0 ? cornerRadius : std::max(0.0, cornerRadius - 0.5)),
                           QPen(gradientBrush(*recipe.innerStroke, rect), 1.0));
    }
}

} // namespace

QImage wholeBlurredShadow(const QSizeF& shapeSize, double cornerRadius, const Shadow& shadow) {
    return tinted(blurredMask(shapeSize, cornerRadius, blurOf(shadow)), shadow);
}

QPixmap shadowPicture(const QSizeF& shapeSize, double cornerRadius, const Shadow& shadow, QPointF& origin) {
    // Set on cache hits too: the offset only places the picture and is therefore not part of the
    // key.
    origin = shadowOrigin(shadow);
    const QString key = QString("qvn-shadow %1x%2 %3 %4 %5 %6")
                            .arg(shapeSize.width(), 0, 'g', 17)
                            .arg(shapeSize.height(), 0, 'g', 17)
                            .arg(cornerRadius, 0, 'g', 17)
                            .arg(toQColor(shadow.paint.colour).rgb(), 0, 16)
                            .arg(shadow.paint.opacity, 0, 'g', 17)
                            .arg(shadow.radius, 0, 'g', 17);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap::fromImage(blurredShadow(shapeSize, cornerRadius, shadow));
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

const QPixmap& GlassCache::picture(const QRectF& rect, double cornerRadius, const GlassRecipe& recipe,
                                   qreal pixelRatio, QPoint& at) {
    const QPointF whole(std::floor(rect.left()), std::floor(rect.top()));
    // Only the fraction of the position affects the pixels. A rectangle at 10.25 has the phase
    // 0.25, so moving it by whole points reuses the picture.
    const QPointF phase = rect.topLeft() - whole;
    if (picture_.isNull() || size_ != rect.size() || phase_ != phase || cornerRadius_ != cornerRadius ||
        recipe_ != recipe || pixelRatio_ != pixelRatio) {
        size_ = rect.size();
        phase_ = phase;
        cornerRadius_ = cornerRadius;
        recipe_ = recipe;
        pixelRatio_ = pixelRatio;
        const QRectF shape(phase, rect.size());
        QRectF covered = shape;
        QPointF shadowAt;
        QPixmap shadow;
        if (recipe.shadow) {
            shadow = shadowPicture(rect.size(), cornerRadius, *recipe.shadow, shadowAt);
            shadowAt += phase;
            covered |= QRectF(shadowAt, QSizeF(shadow.size()));
        }
        // Rounded outwards to whole points, and negative where the shadow reaches left of or above
        // the shape: a shadow starting at -16 gives -16, and the translation below moves it to the
        // picture's edge.
        offset_ = QPoint(static_cast<int>(std::floor(covered.left())), static_cast<int>(std::floor(covered.top())));
        const QSize pixels((QSizeF(std::ceil(covered.right()) - offset_.x(), std::ceil(covered.bottom()) - offset_.y()) *
                            pixelRatio).toSize());
        picture_ = QPixmap(pixels);
        picture_.setDevicePixelRatio(pixelRatio);
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-offset_);
        if (!shadow.isNull()) painter.drawPixmap(shadowAt, shadow);
        paintFillsAndStroke(painter, shape, cornerRadius, recipe);
    }
    // The picture was drawn around the phase alone, so the whole part of the position comes back
    // here. The returned reference shows this picture only until a later call rebuilds it.
    at = whole.toPoint() + offset_;
    return picture_;
}

void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassRecipe& recipe,
                GlassCache& cache) {
    // A picture is copied pixel for pixel only onto whole pixels and at full
    // opacity: a scaled piece (a button springing back) or a faded one, whose
    // layers each let the others through, is drawn as it is.
    const QTransform& transform = painter.transform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()) || painter.opacity() < 1) {
        paintGlass(painter, rect, cornerRadius, recipe);
        return;
    }
    QPoint at;
    const QPixmap& picture = cache.picture(rect, cornerRadius, recipe, painter.device()->devicePixelRatioF(), at);
    painter.drawPixmap(at, picture);
}

void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassRecipe& recipe) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (recipe.shadow) {
        QPointF origin;
        const QPixmap picture = shadowPicture(rect.size(), cornerRadius, *recipe.shadow, origin);
        painter.drawPixmap(rect.topLeft() + origin, picture);
    }
    // Painted after the shadow, which would otherwise lie over the fills.
    paintFillsAndStroke(painter, rect, cornerRadius, recipe);
    painter.restore();
}

} // namespace qvn
