/*
 * Sets up a label once, in its constructor: font and colour first, then the translated text.
 * Nothing is recomputed later.
 */
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Kit/SharedViewLooks.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

namespace qvn {

SectionTitle::SectionTitle(const UIText& text, QWidget* parent) : QLabel(parent) {
    QFont font = uiFont(FontDesign::rounded, SectionTitleLook::textPoints, SectionTitleLook::weight);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, SectionTitleLook::tracking);
    setFont(font);
    // Left to detect the format itself, QLabel would render a caption that looks like markup as
    // rich text.
    setTextFormat(Qt::PlainText);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, toQColor(SectionTitleLook::colour));
    setPalette(colours);
    setText(uiString(text));
}

} // namespace qvn
