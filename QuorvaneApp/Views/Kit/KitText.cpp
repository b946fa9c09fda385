/*
 * Makes labels and a divider that carry their colour in their own palette. ElidedLabel keeps the
 * full text in QLabel and cuts only a copy for drawing, worked out again at each paint from the
 * present width. Labels are set to plain text, so tags in a string show as characters.
 */
#include "QuorvaneApp/Views/Kit/KitText.hpp"

#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QFrame>
#include <QPainter>

namespace qvn {
namespace {

void colour(QWidget& widget, QPalette::ColorRole role, const QColor& value) {
    QPalette colours = widget.palette();
    colours.setColor(role, value);
    widget.setPalette(colours);
}

} // namespace

QLabel* kitLabel(const QString& text, FontDesign design, double points, int weight, Srgb colour, bool wraps,
                   QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(design, points, weight));
    // The qualified name is needed because the parameter `colour` hides the function here.
    qvn::colour(*label, QPalette::WindowText, toQColor(colour));
    label->setWordWrap(wraps);
    label->setText(text);
    return label;
}

void setTextColour(QLabel& label, Srgb colour) { qvn::colour(label, QPalette::WindowText, toQColor(colour)); }

ElidedLabel::ElidedLabel(const QString& text, FontDesign design, double points, int weight, Srgb colour,
                         QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(uiFont(design, points, weight));
    qvn::colour(*this, QPalette::WindowText, toQColor(colour));
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A minimum width of 0 lets a layout squeeze the label below its text's width; the height stays
// QLabel's.
QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), elideMode_, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Read from the palette at each paint, so a colour given later through setTextColour is
    // followed.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), shownText());
}

QFrame* dividerLine(Paint paint) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    colour(*line, QPalette::Window, toQColor(paint));
    return line;
}

} // namespace qvn
