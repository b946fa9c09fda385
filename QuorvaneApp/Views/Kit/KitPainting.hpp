#pragma once
// Paints the kit's recipes with QPainter: colours, gradients, the glass
// layers of a shape and its blurred shadow. Continuous corners are plain
// rounded rectangles here; a capsule is one whose radius is half its
// height.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>

#include <optional>

class QPainter;
class QWidget;

namespace qvn {

QColor toQColor(Srgb colour, double opacity = 1.0);
QColor toQColor(const Paint& paint);
QBrush gradientBrush(const Gradient& gradient, const QRectF& rect);
// Paints `widget` as a rounded rectangle: filled with `fill` and edged
// inside with a 1-point `edge` line, each only when given.
void paintRoundedPanel(QWidget& widget, std::optional<Srgb> fill, std::optional<Srgb> edge, double radius);

// A rounded rectangle; a radius of -1 makes a capsule.
inline constexpr double kCapsule = -1;
QPainterPath glassShape(const QRectF& rect, double cornerRadius);

// The room a piece keeps below its shape for a shadow. A piece's shape
// takes the full width it is offered, as a background should; the faint
// sides of its shadow are cut at the piece's edges.
QMarginsF roomBelow(const Shadow& shadow);

// The blurred shadow of a shape and where its top-left corner goes,
// relative to the shape's rectangle. Blurring is the costly part of
// painting glass: shadows of one size, radius and look (the cards of a
// page, the rows of a list) share one picture through Qt's pixmap cache,
// and a shape larger than its corners and blur is pieced together from
// the blurred corners and edges of a small one, so a new size blurs
// nothing.
QPixmap shadowPicture(const QSizeF& shapeSize, double cornerRadius, const Shadow& shadow, QPointF& origin);
// The same shadow blurred whole, as small and odd shapes have theirs.
QImage wholeBlurredShadow(const QSizeF& shapeSize, double cornerRadius, const Shadow& shadow);

// A piece's drawn glass, kept until its size, place within a pixel or
// look asks for another: a piece repainted for what lies over it (a
// table's lines, a label's text) copies one picture instead of filling its
// gradients again.
class GlassCache {
public:
    // The picture and where its top-left corner goes on the painter.
    const QPixmap& picture(const QRectF& rect, double cornerRadius, const GlassRecipe& recipe, qreal pixelRatio,
                           QPoint& at);

private:
    QSizeF size_;
    QPointF phase_;
    double cornerRadius_ = 0;
    GlassRecipe recipe_;
    qreal pixelRatio_ = 0;
    QPoint offset_;
    QPixmap picture_;
};

// Shadow, fills and inner stroke of a recipe in one shape, drawn once for
// the piece's cache.
void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassRecipe& recipe,
                GlassCache& cache);
// The same drawn straight onto the painter, for a picture that is itself
// kept.
void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassRecipe& recipe);

} // namespace qvn
