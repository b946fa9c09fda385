#pragma once
// The folder that mirrors the macOS paths the system touches (stand-in
// programs, sudoers rules, simulated state). Every lookup reads it afresh.

#include <filesystem>
#include <optional>

namespace qvn::platform {

inline constexpr const char* kPlatformRootVariable = "QVN_PLATFORM_ROOT";

// The in-process override when set, else $QVN_PLATFORM_ROOT, else the
// build-time default.
std::filesystem::path platformRoot();

// Points this process's platform code at another root (tests use a
// temporary copy); nullopt returns to the environment and default.
void setPlatformRootOverride(std::optional<std::filesystem::path> root);

} // namespace qvn::platform
