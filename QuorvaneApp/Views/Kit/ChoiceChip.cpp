/*
 * Draws capsule chips through free functions that need only a painter, so the widget and other
 * painting code share one rendering. The overload without an environment finds one from the
 * painter and calls the other, which does the drawing. The widget holds just the selection; hover
 * is read at paint time, so entering and leaving merely ask for a repaint.
 */
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qvn {
namespace {

constexpr double kPaddingX = 8;
constexpr double kPaddingY = 4;

// uiFont gives 600 the bold face, since its bold starts there, and 400 the regular one.
QFont chipFont(bool selected, double points = 10) { return uiFont(FontDesign::rounded, points, selected ? 600 : 400); }

// A painter on something other than a widget, such as a pixmap, gets the default environment.
KitEnvironment paintedEnvironment(const QPainter& painter) {
    if (const auto* widget = dynamic_cast<const QWidget*>(painter.device())) return kitEnvironment(*widget);
    return {};
}

} // namespace

void paintChoiceChip(QPainter& painter, const QRectF& rect, const QString& text, bool selected, bool hovered,
                     double points) {
    paintChoiceChip(painter, rect, text, selected, hovered, paintedEnvironment(painter), points);
}

void paintChoiceChip(QPainter& painter, const QRectF& rect, const QString& text, bool selected, bool hovered,
                     const KitEnvironment& environment, double points) {
    // A delegate's painter goes on to other items, so the font, pen, brush and hints set here must
    // not leak out.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    GlassRecipe recipe = choiceBackgroundRecipe(selected, environment);
    recipe.shadow.reset();
    paintGlass(painter, rect, kCapsule, recipe);
    if (hovered && !selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(palette::white, 0.06));
        painter.drawPath(glassShape(rect, kCapsule));
    }
    painter.setFont(chipFont(selected, points));
    painter.setPen(toQColor(selected ? palette::inkOnAmber : palette::slate));
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

// Measured at the default text size of 10 and rounded up so the text is not cut: an advance of
// 30.2 and a height of 12.5 give 47 by 21.
QSize choiceChipSize(const QString& text, bool selected) {
    const QFontMetricsF metrics(chipFont(selected));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * kPaddingX)),
            static_cast<int>(std::ceil(metrics.height() + 2 * kPaddingY))};
}

ChoiceChip::ChoiceChip(const QString& text, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A click does not change the selection by itself; the chip's owner calls this.
void ChoiceChip::setSelected(bool selected) {
    selected_ = selected;
    updateGeometry();
    update();
}

// The semibold face is the wider one, so the chip keeps its size when
// selected.
QSize ChoiceChip::sizeHint() const { return choiceChipSize(text(), true); }

void ChoiceChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChoiceChip(painter, QRectF(rect()), text(), selected_, underMouse());
}

void ChoiceChip::enterEvent(QEnterEvent*) { update(); }
void ChoiceChip::leaveEvent(QEvent*) { update(); }

} // namespace qvn
