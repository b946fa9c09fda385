#pragma once
// The keyboard zoom of the dashboard window, apart from any window: which key
// presses grow or shrink it, the factor of one step, and how a size is scaled
// and bounded.

#include <cstdint>
#include <optional>

namespace qvn {

struct ViewportSize {
    double width = 0;
    double height = 0;
    bool operator==(const ViewportSize&) const = default;
};

enum class DashboardZoomCommand { shrink, grow };

namespace DashboardZoom {

// One grow step undoes one shrink step, up to rounding: 1 / 0.9.
inline constexpr double in = 10.0 / 9.0;
inline constexpr double out = 0.9;

// Virtual key codes of the zoom keys' positions on the keyboard.
inline constexpr std::uint16_t equalsKey = 24;
inline constexpr std::uint16_t minusKey = 27;
inline constexpr std::uint16_t keypadPlusKey = 69;
inline constexpr std::uint16_t keypadMinusKey = 78;

// `keyCode` is the layout-independent virtual key code of the press. Control
// without Option turns the equals and keypad-plus keys into grow and the
// minus and keypad-minus keys into shrink; no other modifier matters.
std::optional<DashboardZoomCommand> command(std::uint16_t keyCode, bool control, bool option);

// Each side times `factor`, rounded half away from zero, raised to the
// minimum and then lowered to the maximum, which therefore wins when the two
// bounds cross.
ViewportSize scaled(ViewportSize size, double factor, ViewportSize minimum, ViewportSize maximum);

} // namespace DashboardZoom

} // namespace qvn
