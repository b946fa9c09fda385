// Installing or repairing qvn-helper, and reading its flags and the power
// state.

#include "QuorvaneApp/State/AppState.hpp"

#include "QVNCore/Support/Log.hpp"

#include <unistd.h>

#include <array>
#include <utility>

namespace qvn {
namespace {

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    // The file type is checked too, since access() also grants X_OK on directories that may be
    // searched. The error code keeps a missing or unreadable path from throwing.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

void helperInstallLog(std::string_view text) { logLine("[QVN] helper install: " + std::string(text)); }

std::optional<std::filesystem::path> AppState::helperSource() const {
    // A chosen path wins only if it is an executable file; otherwise the search moves on to the
    // bundle without reporting it. There, Contents/Helpers comes before the bundle's root.
    if (variables_) {
        const std::optional<std::string> chosen = variables_("QVN_HELPER_SOURCE");
        if (chosen && !chosen->empty() && isExecutableFile(*chosen)) return std::filesystem::path(*chosen);
    }
    if (!mainBundle_) return std::nullopt;
    const std::array<std::filesystem::path, 2> inBundle{mainBundle_->path() / "Contents" / "Helpers" / "qvn-helper",
                                                         mainBundle_->path() / "qvn-helper"};
    for (const std::filesystem::path& candidate : inBundle) {
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

Task<void> AppState::refreshHelperStatus() {
    // A call made while a refresh is running returns at once and does not wait for that refresh's
    // result.
    if (refreshingHelper) co_return;
    refreshingHelper = true;
    const std::weak_ptr<AppState> weak = weak_from_this();
    // The client is a value: the reads do not need this state to live.
    HelperClient client = helper;
    // Filled only after both reads succeed. If the first gives true and the second throws, this
    // stays empty and both published flags are cleared, so a fresh value never stands beside a
    // stale one.
    std::optional<std::pair<bool, bool>> flags;
    std::string failure;
    try {
        const bool sleepDisabled = co_await client.sleepDisabled();
        const bool lowPower = co_await client.lowPowerMode();
        flags.emplace(sleepDisabled, lowPower);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The state may have been destroyed during the reads. Members, refreshingHelper included, must
    // not be touched before this check.
    if (weak.expired()) co_return;
    if (flags) {
        helperSleepDisabled.setIfChanged(flags->first);
        lowPowerMode.setIfChanged(flags->second);
        helperError.setIfChanged(std::nullopt);
    } else {
        helperSleepDisabled.setIfChanged(std::nullopt);
        lowPowerMode.setIfChanged(std::nullopt);
        helperError.setIfChanged(failure);
    }
    refreshingHelper = false;
}

Task<void> AppState::refreshPower() {
    const std::weak_ptr<AppState> weak = weak_from_this();
    // The local pointer keeps the reader alive through the wait even if the state, and its own
    // pointer, go meanwhile.
    const std::shared_ptr<PowerReading> reader = power;
    const PowerSnapshot reading = co_await reader->snapshot();
    if (weak.expired()) co_return;
    powerSnapshot.setIfChanged(reading);
}

} // namespace qvn
