#pragma once
// The plain pieces views are built from: a label of plain text in the
// rounded system font, a caption under a setting, a system symbol that lets
// clicks through, a one-point divider in the border colour, and box layouts
// without margins.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"

#include <QString>

#include <string_view>

class QFrame;
class QLabel;

namespace qvn {

QLabel* textLabel(const QString& text, double points, int weight, Srgb colour, bool wraps = false);
QLabel* symbolLabel(std::string_view name, int size, Srgb colour);
// The small print under a setting: wrapping, in slate.
QLabel* captionLabel(const UIText& text = {});
QFrame* divider();

// A box layout without margins, `spacing` apart.
template <class Box>
Box* bareLayout(int spacing) {
    auto* layout = new Box;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace qvn
