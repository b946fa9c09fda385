/*
 * Evaluates a damped spring in closed form, so a position depends on elapsed time alone and not on
 * earlier frames. Motion and envelope both split into damping below, at and above 1, because the
 * other formulas divide by zero at exactly 1.
 */
#include "QuorvaneApp/State/Kit/Spring.hpp"

#include <cmath>
#include <numbers>

namespace qvn {
namespace {

double angularFrequency(const Spring& spring) { return 2 * std::numbers::pi / spring.response; }

// An upper bound of |1 - position| that only falls with time.
double envelope(const Spring& spring, double t) {
    const double omega = angularFrequency(spring);
    const double zeta = spring.damping;
    // The cosine and sine parts combine to this amplitude: damping 0.8 gives 1 / 0.6, about 1.67.
    if (zeta < 1) return std::exp(-zeta * omega * t) / std::sqrt(1 - zeta * zeta);
    if (zeta == 1) return (1 + omega * t) * std::exp(-omega * t);
    const double slow = omega * (zeta - std::sqrt(zeta * zeta - 1));
    const double fast = omega * (zeta + std::sqrt(zeta * zeta - 1));
    // Leaving out the subtracted, faster-fading term keeps this at or above the true distance.
    return fast / (fast - slow) * std::exp(-slow * t);
}

} // namespace

SpringState Spring::at(double t) const {
    if (t <= 0) return {};
    const double omega = angularFrequency(*this);
    const double zeta = damping;
    if (zeta < 1) {
        const double decay = zeta * omega;
        const double ringing = omega * std::sqrt(1 - zeta * zeta);
        const double fade = std::exp(-decay * t);
        const double c = std::cos(ringing * t);
        const double s = std::sin(ringing * t);
        return {1 - fade * (c + decay / ringing * s), fade * (omega * omega / ringing) * s};
    }
    if (zeta == 1) {
        const double fade = std::exp(-omega * t);
        return {1 - fade * (1 + omega * t), fade * omega * omega * t};
    }
    const double root = std::sqrt(zeta * zeta - 1);
    const double slow = -omega * (zeta - root);
    const double fast = -omega * (zeta + root);
    const double a = std::exp(slow * t);
    const double b = std::exp(fast * t);
    return {1 - (fast * a - slow * b) / (fast - slow), -(fast * slow * a - slow * fast * b) / (fast - slow)};
}

double Spring::settlingTime(double tolerance) const {
    // The search moves in 1 ms steps and gives up at about 60 s, as with damping 0, whose envelope
    // never falls. liquidSpring reaches 0.001 after about 0.5 s.
    constexpr double step = 0.001;
    double t = 0;
    while (envelope(*this, t) > tolerance && t < 60) t += step;
    return t;
}

} // namespace qvn
