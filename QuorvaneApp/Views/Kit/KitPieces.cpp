#include "QuorvaneApp/Views/Kit/KitPieces.hpp"

#include "QuorvaneApp/Symbols.hpp"
#include "QuorvaneApp/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"

#include <QFrame>
#include <QLabel>

namespace qvn {

QLabel* textLabel(const QString& text, double points, int weight, Srgb colour, bool wraps) {
    return kitLabel(text, FontDesign::rounded, points, weight, colour, wraps);
}

QLabel* symbolLabel(std::string_view name, int size, Srgb colour) {
    auto* label = new QLabel;
    label->setPixmap(symbolPixmap(name, size, toQColor(colour), label->devicePixelRatioF()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* captionLabel(const UIText& text) { return textLabel(uiString(text), 10, 400, palette::slate, true); }

QFrame* divider() { return dividerLine(); }

} // namespace qvn
