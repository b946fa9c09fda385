#pragma once
// The Unfreeze pill without drawing it: its size and texts, the capsule it
// draws behind its title in the normal and the hovered colours, and its
// fade-in, which runs only at its first placement: a pill hidden and shown
// again comes back at once. Main executor only.

#include "QuorvaneApp/State/Frost/IceDrawing.hpp"
#include "QuorvaneApp/State/UIText.hpp"

namespace qvn {

inline constexpr double kPillWidth = 150;
inline constexpr double kPillHeight = 36;
inline constexpr double kPillFadeInSeconds = 0.22; // ease-out, 0 → 1
inline constexpr IceColour kPillSymbolTint{0.78, 0.94, 1.0, 1};

struct PillColours {
    IceColour top;    // the fill's gradient at the top edge
    IceColour bottom; // and at the bottom edge
    IceColour highlight;
    IceColour outline;
    bool operator==(const PillColours&) const = default;
};

// The capsule's fill and outline, and the inner highlight stroked inside
// it; both lines are 1 wide.
struct PillCapsule {
    RoundedRect outline;
    RoundedRect highlight;
    bool operator==(const PillCapsule&) const = default;
};

UIText pillTitle();
UIText pillToolTip();
// What assistive technology reads for the button and for its symbol.
UIText pillAccessibleName();

PillCapsule pillCapsule(double width, double height);
PillColours pillColours(bool hovering);

class PillModel {
public:
    // True only the first time: the pill fades in.
    bool appear();

private:
    bool hasAppeared_ = false;
};

} // namespace qvn
