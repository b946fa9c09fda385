#pragma once
// The window server's list of windows, as the frost overlay reads it: front-
// most first, each window a property-list dictionary with the keys that
// FrostGeometry reads (owner pid, layer, alpha, bounds, number). No value
// means the list could not be read. The form that reads the X server comes
// with the overlay's X11 layer; until then the app's list is missing.

#include "QVNCore/Services/FrostGeometry.hpp"
#include "platform/PropertyList.hpp"

#include <cstdint>
#include <optional>

namespace qvn {

// The options the overlay asks with: every window but the desktop's own
// elements, and the same limited to the windows on screen.
inline constexpr std::uint32_t kWindowListAll = 16;
inline constexpr std::uint32_t kWindowListOnScreenOnly = 17;

class WindowListReading {
public:
    virtual ~WindowListReading() = default;
    // Anything but an array of dictionaries counts as malformed for the
    // caller.
    virtual std::optional<platform::PropertyList> copyWindowInfo(std::uint32_t options) const = 0;
    // A number that stays the same only while a list read now is the same
    // as the list read when the number was last this; none where the
    // reader cannot tell.
    virtual std::optional<std::uint64_t> version() const { return std::nullopt; }
};

// The list as FrostGeometry takes it; empty when missing or not an array of
// dictionaries.
WindowList readWindowList(const WindowListReading& reader, std::uint32_t options);

// A desktop whose window list cannot be read: Wayland, or no X11 source yet.
class MissingWindowList final : public WindowListReading {
public:
    std::optional<platform::PropertyList> copyWindowInfo(std::uint32_t) const override { return std::nullopt; }
};

} // namespace qvn
