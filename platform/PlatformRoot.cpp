/*
 * Picks the platform root on each call: the override, read and written under one mutex, wins over
 * the environment and the built-in default.
 */
#include "platform/PlatformRoot.hpp"

#include "platform/Environment.hpp"

#include <mutex>

namespace qvn::platform {
namespace {

// Built on first use, so a call made during static initialization elsewhere finds it ready.
std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::filesystem::path>& overrideRoot() {
    static std::optional<std::filesystem::path> root;
    return root;
}

} // namespace

std::filesystem::path platformRoot() {
    {
        std::lock_guard lock(overrideMutex());
        if (overrideRoot()) return *overrideRoot();
    }
    return nonEmptyEnvironmentValue(kPlatformRootVariable).value_or(QVN_DEFAULT_PLATFORM_ROOT);
}

void setPlatformRootOverride(std::optional<std::filesystem::path> root) {
    std::lock_guard lock(overrideMutex());
    overrideRoot() = std::move(root);
}

} // namespace qvn::platform
