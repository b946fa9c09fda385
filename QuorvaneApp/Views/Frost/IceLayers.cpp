/*
 * Paints the still ice in two passes, one for what lies beneath the moving parts and one for what
 * lies above them. Each pass sets the painter's opacity anew for its layers and fills them through
 * shared gradient helpers that take unit coordinates, so the picture stretches with the size.
 * Order matters, since each layer is blended over those before it. The texture comes from a cache
 * shared by all sizes and is scaled to fit.
 */
#include "QuorvaneApp/Views/Frost/IceLayers.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Frost/IcePainting.hpp"
#include "QuorvaneApp/Views/Frost/IceTexture.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace qvn {
namespace {

// One gradient stop; location runs from 0 at the gradient's start to 1 at its end.
struct Stop {
    double location;
    IceColour colour;
};

constexpr IceColour kClear{0, 0, 0, 0};
constexpr IceColour kHintBackground{0.05, 0.12, 0.20, 0.82};
constexpr IceColour kHintBorder{0.62, 0.86, 1.0, 0.35};

// A template because the callers pass stop lists of different lengths and both linear and radial
// gradients.
template <class Gradient, std::size_t N>
void addStops(Gradient& gradient, const std::array<Stop, N>& stops) {
    for (const Stop& stop : stops) gradient.setColorAt(stop.location, iceQColor(stop.colour));
}

// A point given in unit coordinates with y up, on the y-down painter.
QPointF unitPoint(QSizeF size, double x, double y) { return {x * size.width(), (1 - y) * size.height()}; }

// The whole area from unit point `from` to `to`.
template <std::size_t N>
void fillLinear(QPainter& painter, QSizeF size, QPointF from, QPointF to, const std::array<Stop, N>& stops) {
    // Flipping y puts unit point (0, 1) at the top left: for a size of 200 × 100, (0.05, 0.95)
    // becomes (10, 5).
    QLinearGradient gradient(unitPoint(size, from.x(), from.y()), unitPoint(size, to.x(), to.y()));
    addStops(gradient, stops);
    painter.fillRect(QRectF(QPointF(), size), gradient);
}

// From the centre out to the ellipse through (1.08, 1.08) in unit
// coordinates, whose radii follow the sides; the last colour beyond.
template <std::size_t N>
void fillRadial(QPainter& painter, QSizeF size, const std::array<Stop, N>& stops) {
    // The gradient's radius as a share of each side. At 200 × 100 the ellipse has radii of 116 and
    // 58, so the middle of each side lies at 0.5 / 0.58, about 0.86 of the way out, and the
    // corners at about 1.22, where the last colour holds.
    const double reach = 1.08 - 0.5;
    painter.save();
    painter.translate(size.width() / 2, size.height() / 2);
    // Scaling the painter turns the unit circle into the ellipse. The rectangle filled below is
    // divided by the same reach, so it maps back to exactly the full area.
    painter.scale(reach * size.width(), reach * size.height());
    QRadialGradient gradient(QPointF(), 1);
    addStops(gradient, stops);
    painter.fillRect(QRectF(-0.5 / reach, -0.5 / reach, 1 / reach, 1 / reach), gradient);
    painter.restore();
}

// A layer with zero opacity is skipped as well, which saves drawing something that could not be
// seen.
bool showing(const IceLayerLook& layer) { return layer.shown && layer.opacity > 0; }

void paintCracks(QPainter& painter, QSizeF size, const std::vector<IceCrack>& cracks) {
    painter.setBrush(Qt::NoBrush);
    for (const IceCrack& crack : cracks) {
        QPainterPath path;
        // Crack points have y up, hence the flip against the height. Each crack needs at least one
        // point, because the first is read without a check.
        path.moveTo(crack.points.front().x, size.height() - crack.points.front().y);
        for (std::size_t i = 1; i < crack.points.size(); ++i) {
            path.lineTo(crack.points[i].x, size.height() - crack.points[i].y);
        }
        // The crack's own alpha replaces the colour's, and the layer's opacity on the painter then
        // multiplies it. Stroking the crack as one path keeps its translucent segments from
        // darkening where they join.
        painter.setPen(QPen(iceQColor(kIceCrackColour, crack.alpha), crack.lineWidth, Qt::SolidLine, Qt::RoundCap,
                            Qt::MiterJoin));
        painter.drawPath(path);
    }
}

void paintHintText(QPainter& painter, const IceHint& hint) {
    // The text rectangle is relative to the badge, so it is moved by the badge's origin.
    const QRectF text = iceQRect(hint.text).translated(hint.badge.x, hint.badge.y);
    const QString title = uiString(iceHintTitle());
    painter.setPen(Qt::white);
    // This form has no detail line, so the title may wrap over the whole text area.
    if (hint.form == IceHintForm::titleOnly) {
        painter.setFont(uiFont(FontDesign::rounded, 11, 600));
        painter.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, title);
        return;
    }
    const QFont titleFont = uiFont(FontDesign::rounded, 13, 600);
    const QFont detailFont = uiFont(FontDesign::rounded, 10, 400);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double detailHeight = QFontMetricsF(detailFont).height();
    // Centres the two lines as one block: in an area 40 high, with lines of 16 and 12, the title
    // starts 6 below the top and the detail at 22.
    const double top = text.y() + (text.height() - titleHeight - detailHeight) / 2;
    painter.setFont(titleFont);
    painter.drawText(QRectF(text.x(), top, text.width(), titleHeight), Qt::AlignCenter, title);
    painter.setFont(detailFont);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.72f));
    painter.drawText(QRectF(text.x(), top + titleHeight, text.width(), detailHeight), Qt::AlignCenter,
                     uiString(iceHintDetail()));
}

void paintHint(QPainter& painter, const IceHint& hint) {
    const QRectF badge = iceQRect(hint.badge);
    painter.setPen(QPen(iceQColor(kHintBorder), 1));
    painter.setBrush(iceQColor(kHintBackground));
    // Half a unit of inset keeps the one-unit border wholly inside the badge.
    painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.save();
    // Text too long for the badge is cut at its edge. The clip narrows one the caller may have
    // set, and restore() brings that back.
    painter.setClipRect(badge, Qt::IntersectClip);
    paintHintText(painter, hint);
    painter.restore();
}

} // namespace

void paintIceBase(QPainter& painter, QSizeF size, const IceLayersLook& look, const std::vector<IceCrack>& cracks) {
    painter.setPen(Qt::NoPen);
    // setOpacity replaces the previous value instead of multiplying it, so every layer sets its
    // own. The tint and the sheen are painted without asking showing(); for them only the opacity
    // counts.
    painter.setOpacity(look.tint.opacity);
    fillLinear(painter, size, {0.05, 0.95}, {0.95, 0.05},
               std::array<Stop, 3>{{{0, {0.55, 0.80, 0.98, 0.22}}, {0.52, {0.82, 0.95, 1.0, 0.10}},
                                    {1, {0.48, 0.74, 0.95, 0.24}}}});
    // Empty when the texture's image could not be allocated; the ice is then drawn without that
    // layer.
    const std::optional<QImage>& texture = makeIceTexture();
    if (showing(look.texture) && texture) {
        painter.setOpacity(look.texture.opacity);
        painter.drawImage(QRectF(QPointF(), size), *texture);
    }
    if (showing(look.edgeFrost)) {
        painter.setOpacity(look.edgeFrost.opacity);
        fillRadial(painter, size,
                   std::array<Stop, 3>{{{0, kClear}, {0.52, iceWhite(0.03)}, {1, {0.88, 0.97, 1.0, 0.30}}}});
    }
    if (showing(look.cracks)) {
        painter.setOpacity(look.cracks.opacity);
        paintCracks(painter, size, cracks);
    }
    // The sheen is a diagonal band, brightest 0.26 of the way from the top left to the bottom
    // right. With a layer opacity of 0.5, its peak alpha of 0.16 comes out as 0.08.
    painter.setOpacity(look.sheen.opacity);
    fillLinear(painter, size, {0, 1}, {1, 0},
               std::array<Stop, 4>{{{0, kClear}, {0.26, iceWhite(0.16)}, {0.40, iceWhite(0.02)}, {0.72, kClear}}});
    // Leaves the painter opaque for the caller, whatever opacity it had on entry.
    painter.setOpacity(1);
}

void paintIceTop(QPainter& painter, QSizeF size, const IceLayersLook& look, const RoundedRect& rim,
                 const std::optional<IceHint>& hint) {
    painter.setPen(Qt::NoPen);
    painter.setOpacity(look.vignette.opacity);
    fillRadial(painter, size, std::array<Stop, 2>{{{0, kClear}, {1, {0.20, 0.44, 0.70, 0.10}}}});
    // The vignette's opacity must not carry over to the rim and the badge, whose colours hold
    // their own alpha.
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(iceQColor(iceWhite(0.26)), 1.2));
    painter.drawRoundedRect(iceQRect(rim.rect), rim.cornerRadius, rim.cornerRadius);
    // Comes last, so the badge lies over the vignette and the rim.
    if (hint) paintHint(painter, *hint);
}

} // namespace qvn
