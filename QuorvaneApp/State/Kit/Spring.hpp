#pragma once
// The kit's spring: a damped harmonic oscillator that carries a value from
// 0 to 1, starting at rest. `response` is the period in seconds of the
// undamped spring, `damping` the damping fraction (1 is critical: no
// overshoot; below 1 it overshoots and rings). Every animated change of the
// app steps one of these through time.

namespace qvn {

struct SpringState {
    double position = 0;  // 0 at the start, 1 at rest
    double velocity = 0;  // per second
};

struct Spring {
    double response = 0;
    double damping = 0;

    SpringState at(double seconds) const;
    // From then on the position stays within `tolerance` of 1.
    double settlingTime(double tolerance = 0.001) const;

    bool operator==(const Spring&) const = default;
};

constexpr Spring spring(double response, double damping) { return {response, damping}; }

// Buttons, the segmented control and the dashboard.
inline constexpr Spring liquidSpring = spring(0.34, 0.8);

} // namespace qvn
