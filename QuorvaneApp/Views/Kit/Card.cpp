/*
 * Hands the card's radius, tint and padding to the glass frame and asks for all the width offered.
 */
#include "QuorvaneApp/Views/Kit/Card.hpp"

#include "QuorvaneApp/State/Kit/SharedViewLooks.hpp"

namespace qvn {

Card::Card(QWidget* content, QWidget* parent)
    : GlassPanelFrame(content, CardLook::cornerRadius, CardLook::tint, CardLook::padding, parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace qvn
