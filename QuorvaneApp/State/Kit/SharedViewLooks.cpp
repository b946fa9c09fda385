/*
 * Fixed looks by role or state: only the primary button has a tint, and it fades less when
 * pressed.
 */
#include "QuorvaneApp/State/Kit/SharedViewLooks.hpp"

namespace qvn {

ButtonLook buttonLook(ButtonRole role) {
    if (role == ButtonRole::primary) return {13, 600, palette::inkOnAmber, 14, 8, 9, palette::amber, 0.97, 0.88};
    return {12, 500, palette::cream, 10, 6, 8, std::nullopt, 0.97, 0.82};
}

Srgb statusDotColour(bool active) { return active ? palette::teal : palette::slate; }

} // namespace qvn
