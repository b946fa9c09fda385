#pragma once
// The bright crack lines laid over one ice view: seven polylines drawn from
// an IceRandom seeded with the view's size, so a view laid out again, or
// another view of the same size, gets the same cracks. In the view's
// coordinates, origin bottom-left, y up; segments may run past the edges,
// where the ice clips them.

#include "QuorvaneApp/State/Frost/IceDrawing.hpp"

#include <vector>

namespace qvn {

// Every crack's stroke colour before its own alpha; round line caps.
inline constexpr IceColour kIceCrackColour{0.90, 0.97, 1.0, 1};

struct IceCrack {
    IcePolyline points;
    double alpha = 0;
    double lineWidth = 0;
    bool operator==(const IceCrack&) const = default;
};

// None when either side is not greater than 0.
std::vector<IceCrack> iceCracks(double width, double height);

} // namespace qvn
