/*
 * Wraps the C environment calls in one shared mutex: reads may run side by side, a change runs
 * alone.
 */
#include "platform/Environment.hpp"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace qvn::platform {
namespace {

// The environment itself is process-wide; so is the lock around it.
std::shared_mutex& environmentLock() {
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static std::shared_mutex lock;
    return lock;
}

} // namespace

std::optional<std::string> environmentValue(const char* name) {
    std::shared_lock lock(environmentLock());
    // The text is copied before the lock goes, because a later change may invalidate the pointer.
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> nonEmptyEnvironmentValue(const char* name) {
    std::optional<std::string> value = environmentValue(name);
    return value && !value->empty() ? value : std::nullopt;
}

void setEnvironmentValue(const char* name, const std::optional<std::string>& value) {
    std::unique_lock lock(environmentLock());
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

} // namespace qvn::platform
