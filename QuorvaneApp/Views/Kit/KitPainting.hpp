#pragma once
// Paints the kit's recipes with QPainter: colours, gradients, the glass
// layers of a shape and its blurred shadow. Continuous corners are plain
// rounded rectangles here; a capsule is one whose radius is half its
// height.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"

#include <QBrush>
#include <QColor>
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

// The blurred shadow of a shape, kept until the size asks for another.
// Blurring is the costly part of painting glass: pieces of one size, radius
// and shadow (the cards of a page, the rows of a list) share one picture
// through Qt's pixmap cache, so a piece made anew blurs nothing.
class ShadowCache {
public:
    // The shadow's picture and where its top-left corner goes, relative to
    // the shape's rectangle.
    const QPixmap& shadow(const QRectF& shapeRect, double cornerRadius, const Shadow& shadow, QPointF& origin);

private:
    QSizeF size_;
    double cornerRadius_ = 0;
    Shadow key_;
    QPixmap picture_;
};

// Shadow, fills and inner stroke of a recipe in one shape.
void paintGlass(QPainter& painter, const QRectF& rect, double cornerRadius, const GlassRecipe& recipe,
                ShadowCache& shadows);

} // namespace qvn
