/*
 * Builds labels without a parent and hands them over as plain pointers, so the caller has to put
 * each into a layout or under a parent that will delete it. Colours go in through the palette or
 * the tinted pixmap.
 */
#include "QuorvaneApp/Views/Kit/KitLabel.hpp"

#include "QuorvaneApp/Fonts.hpp"
#include "QuorvaneApp/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

namespace qvn {

QLabel* textLabel(const QString& text, double points, int weight, Srgb colour, bool wraps) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(FontDesign::rounded, points, weight));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, toQColor(colour));
    label->setPalette(colours);
    label->setWordWrap(wraps);
    return label;
}

QLabel* symbolLabel(std::string_view name, int size, Srgb colour) {
    auto* label = new QLabel;
    // Rendered once, at the pixel ratio the label reports now.
    label->setPixmap(symbolPixmap(name, size, toQColor(colour), label->devicePixelRatioF()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace qvn
