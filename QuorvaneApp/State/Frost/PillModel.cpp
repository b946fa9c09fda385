/*
 * Gives the pill's texts, capsule geometry and colours as plain values computed on request. The
 * one thing remembered is whether a PillModel has appeared.
 */
#include "QuorvaneApp/State/Frost/PillModel.hpp"

namespace qvn {

UIText pillTitle() { return uiKey("Unfreeze"); }
UIText pillToolTip() { return uiKey("Unfreeze this app and melt the ice"); }
UIText pillAccessibleName() { return uiKey("Unfreeze"); }

PillCapsule pillCapsule(double width, double height) {
    // Inset by 0.75 on each side. At 150 × 36 the outline is 148.5 × 34.5 with radius 17.25, and
    // the highlight is 134.5 × 31.5 with that same radius.
    const Rect outline{0.75, 0.75, width - 1.5, height - 1.5};
    // The highlight keeps the outline's rounding, so it runs parallel to it
    // along the ends.
    const double radius = outline.height / 2;
    const Rect highlight{outline.x + 7, outline.y + 1.5, outline.width - 14, outline.height - 3};
    return {{outline, radius}, {highlight, radius}};
}

PillColours pillColours(bool hovering) {
    if (hovering) {
        return {{0.16, 0.30, 0.42, 0.96}, {0.07, 0.14, 0.22, 0.94}, iceWhite(0.26), {0.62, 0.86, 1.0, 0.92}};
    }
    return {{0.12, 0.23, 0.34, 0.92}, {0.05, 0.11, 0.18, 0.90}, iceWhite(0.14), {0.62, 0.86, 1.0, 0.52}};
}

bool PillModel::appear() {
    if (hasAppeared_) return false;
    hasAppeared_ = true;
    return true;
}

} // namespace qvn
