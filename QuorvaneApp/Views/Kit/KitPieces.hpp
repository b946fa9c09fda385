#pragma once
// The plain pieces views are built from: a label of plain text in the
// rounded system font, a caption under a setting, a system symbol that lets
// clicks through, a one-point divider in the border colour, a setting's row
// with its switch, and box layouts without margins.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"

#include <QString>
#include <QWidget>

#include <string_view>

class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace qvn {

class SwitchToggle;

QLabel* textLabel(const QString& text, double points, int weight, Srgb colour, bool wraps = false);
QLabel* symbolLabel(std::string_view name, int size, Srgb colour);
// The small print under a setting: wrapping, in slate.
QLabel* captionLabel(const UIText& text = {});
QFrame* divider();
// A scroll area without a frame that scrolls only vertically, its bar always
// shown, its content sized to its width and drawn on its owner's background.
void verticalScrollLook(QScrollArea& scroll);
// A sheet's painted background.
void fillBackground(QWidget& widget, Srgb colour);
// The list a sheet scrolls through: `content` in a frameless scroll area,
// sized to its width and drawn on the sheet's background.
QScrollArea* sheetList(QWidget* content);
// The band at a sheet's foot, on the surface colour, holding `row`.
QWidget* sheetFooter(QHBoxLayout* row);
// The title over its caption, `textSpacing` apart, and `toggle` after a
// flexible gap; the switch is named after the title for accessibility.
QWidget* switchRow(const UIText& title, const UIText& detail, SwitchToggle* toggle, int textSpacing = 2);

// A box layout without margins, `spacing` apart.
template <class Box>
Box* bareLayout(int spacing) {
    auto* layout = new Box;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The same, set as `owner`'s layout.
template <class Box>
Box* bareLayout(QWidget* owner, int spacing) {
    auto* layout = bareLayout<Box>(spacing);
    owner->setLayout(layout);
    return layout;
}

} // namespace qvn
