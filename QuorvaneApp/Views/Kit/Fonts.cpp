#include "QuorvaneApp/Views/Kit/Fonts.hpp"

#include <algorithm>
#include <cmath>

namespace qvn {
namespace {

const QString kCjk = QStringLiteral("Noto Sans CJK SC");
const QString kDejaVu = QStringLiteral("DejaVu Sans");

struct Face {
    QString family;
    QFont::Weight weight;
};

// Quicksand ships Regular and Bold in one family and Medium in its own.
Face roundedFace(int weight) {
    if (weight < 450) return {QStringLiteral("Quicksand"), QFont::Normal};
    if (weight < 600) return {QStringLiteral("Quicksand Medium"), QFont::Normal};
    return {QStringLiteral("Quicksand"), QFont::Bold};
}

// DejaVu Sans and Noto Sans CJK SC ship Book and Bold.
Face plainFace(int weight) { return {kDejaVu, weight < 600 ? QFont::Normal : QFont::Bold}; }

Face faceOf(FontDesign design, int weight) {
    return design == FontDesign::rounded ? roundedFace(weight) : plainFace(weight);
}

} // namespace

QStringList fontFamilies(FontDesign design) {
    if (design == FontDesign::rounded) return {roundedFace(400).family, kCjk, kDejaVu};
    return {kDejaVu, kCjk};
}

QFont uiFont(FontDesign design, double points, int weight) {
    const Face face = faceOf(design, weight);
    QFont font;
    QStringList families = fontFamilies(design);
    families.front() = face.family;
    font.setFamilies(families);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setWeight(face.weight);
    return font;
}

} // namespace qvn
