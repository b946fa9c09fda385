#pragma once
// The measures and colours of the shared views: the two button styles, the
// card, the section title and the status dot. Sizes are points; weights run
// from 400 (regular) to 700 (bold); every text uses the rounded design.

#include "QuorvaneApp/State/Kit/Palette.hpp"

#include <optional>

namespace qvn {

enum class ButtonRole { primary, secondary };

struct ButtonLook {
    double textPoints = 0;
    int weight = 400;
    Srgb label;
    int horizontalPadding = 0;
    int verticalPadding = 0;
    double cornerRadius = 0;
    std::optional<Srgb> tint;
    // Pressed, the whole button shrinks about its centre and fades; it
    // springs back on release. There is no disabled look.
    double pressedScale = 0.97;
    double pressedOpacity = 1.0;

    bool operator==(const ButtonLook&) const = default;
};

ButtonLook buttonLook(ButtonRole role);

struct CardLook {
    static constexpr int padding = 14;
    static constexpr double cornerRadius = 12;
    static constexpr Srgb tint = palette::panel;
};

struct SectionTitleLook {
    static constexpr double textPoints = 11;
    static constexpr int weight = 600;
    static constexpr double tracking = 0.8;
    static constexpr Srgb colour = palette::slate;
};

struct StatusDotLook {
    static constexpr int size = 8;
};

Srgb statusDotColour(bool active);

} // namespace qvn
