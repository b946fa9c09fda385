/*
 * Builds small widgets and hands each back without a parent, so the caller takes it over by
 * placing it in a layout or a scroll area. Text passes through kitLabel in the rounded design, and
 * a switch row stacks a title and a caption made by the same helpers. The two functions that take
 * a reference restyle a widget the caller already has.
 */
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"

#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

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

void verticalScrollLook(QScrollArea& scroll) {
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setWidgetResizable(true);
    scroll.viewport()->setAutoFillBackground(false);
}

void fillBackground(QWidget& widget, Srgb colour) {
    widget.setAutoFillBackground(true);
    // The palette is changed as a copy and set back, so its other roles keep their colours.
    QPalette colours = widget.palette();
    colours.setColor(QPalette::Window, toQColor(colour));
    widget.setPalette(colours);
}

QScrollArea* sheetList(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content and deletes it with itself.
    scroll->setWidget(content);
    return scroll;
}

QWidget* sheetFooter(QHBoxLayout* row) {
    auto* band = new QWidget;
    fillBackground(*band, palette::surface);
    // The band takes over the layout, and the widgets already in it become the band's children.
    band->setLayout(row);
    return band;
}

QWidget* switchRow(const UIText& title, const UIText& detail, SwitchToggle* toggle, int textSpacing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* texts = bareLayout<QVBoxLayout>(textSpacing);
    texts->addWidget(textLabel(uiString(title), 12, 500, palette::cream, true));
    texts->addWidget(captionLabel(detail));
    // Stretch 1 against the switch's 0 hands the spare width to the texts.
    layout->addLayout(texts, 1);
    toggle->setAccessibleName(uiString(title));
    // Top alignment keeps the switch beside the title when the caption wraps onto more lines.
    layout->addWidget(toggle, 0, Qt::AlignTop);
    return row;
}

} // namespace qvn
