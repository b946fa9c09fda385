#pragma once
// What the countdown ring draws for one session snapshot, and which of its
// one-shot animations a change of snapshot starts. Only a change of the
// session's kind animates; a countdown step redraws without animation, and
// with motion reduced nothing animates at all.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/Kit/Spring.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <optional>
#include <string>

namespace qvn {

struct RingModel {
    // Share of the circle the arc covers, clockwise from 12 o'clock, 0 to 1.
    double progress = 0;
    // "00:00", "30:00", "1:00:00" or "∞", never translated.
    std::string centreText;
    UIText caption;
    UIText accessibleLabel;
    // The amber shadow under the arc; none while idle.
    std::optional<Paint> glow;
    double glowRadius = 0;
    // About the ring's centre.
    double scale = 1;

    bool operator==(const RingModel&) const = default;
};

RingModel ringModel(const SessionSnapshot& snapshot, bool motionReduced);

// The start pulse: only from idle into a session, never on the first
// snapshot (no previous kind) and never with motion reduced.
bool shouldPulse(std::optional<SessionKind> previousKind, SessionKind newKind, bool motionReduced);

// The halo at a phase of its pulse: 0 sits on the ring, 1 has grown by 30 %
// and faded out.
struct HaloLook {
    double scale = 1;
    double opacity = 0;

    bool operator==(const HaloLook&) const = default;
};
HaloLook halo(double progress);

inline constexpr double kRingSide = 146;
inline constexpr double kRingArcEaseSeconds = 0.65;
inline constexpr double kRingHaloSeconds = 0.85;
inline constexpr Spring kRingSpring = spring(0.38, 0.62);

// The animations a new snapshot starts.
struct RingAnimations {
    bool arc = false;    // arc and glow, ease-out kRingArcEaseSeconds
    bool spring = false; // scale and texts, kRingSpring
    bool pulse = false;  // the halo, ease-out kRingHaloSeconds

    bool operator==(const RingAnimations&) const = default;
};
RingAnimations ringAnimations(std::optional<SessionKind> previousKind, SessionKind newKind, bool motionReduced);

} // namespace qvn
