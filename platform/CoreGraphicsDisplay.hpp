#pragma once
// The Core Graphics calls that tell whether the main display sleeps. Linux
// has one answer per connected output, so the platform root's
// var/display.json comes first when it says so ({"asleep": true}); else
// the DRM power state of the first connected output, in name order
// (<drm>/<output>/status "connected", <drm>/<output>/dpms): anything but
// "On" counts as asleep; without either the display is awake.

#include <cstdint>
#include <filesystem>

namespace qvn::platform {

using CGDirectDisplayID = std::uint32_t;

// Tests point the display stand-in at a fixture DRM folder through this
// variable.
inline constexpr const char* kDrmFolderVariable = "QVN_DRM_DIR";

// $QVN_DRM_DIR when set, else /sys/class/drm.
std::filesystem::path drmFolder();

CGDirectDisplayID CGMainDisplayID();

// Read afresh on every call.
bool CGDisplayIsAsleep(CGDirectDisplayID display);

} // namespace qvn::platform
