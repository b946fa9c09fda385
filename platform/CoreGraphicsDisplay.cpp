/*
 * Answers whether the display sleeps from two sources in turn: the platform root's state, then the
 * outputs in the DRM folder. Each gives nothing when it cannot tell, which passes the question on
 * and finally yields awake.
 */
#include "platform/CoreGraphicsDisplay.hpp"

#include "platform/Environment.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

// The first word of a sysfs attribute; empty when it cannot be read.
std::string attribute(const fs::path& file) {
    std::ifstream stream(file);
    std::string word;
    stream >> word;
    return word;
}

std::optional<bool> rootSaysAsleep() {
    const nlohmann::json state = StandInState(platformRoot(), "display").read();
    const auto asleep = state.find("asleep");
    // A value such as "yes" counts as no answer, so the DRM state decides.
    if (asleep == state.end() || !asleep->is_boolean()) return std::nullopt;
    return asleep->get<bool>();
}

std::optional<bool> firstConnectedOutputAsleep() {
    std::vector<fs::path> outputs;
    std::error_code error;
    for (fs::directory_iterator entry(drmFolder(), error), end; !error && entry != end; entry.increment(error)) {
        outputs.push_back(entry->path());
    }
    // Directory order is unspecified; sorting makes the same output win on every call.
    std::ranges::sort(outputs);
    for (const fs::path& output : outputs) {
        // An unreadable `dpms` reads as empty, which is not "On", and so counts as asleep.
        if (attribute(output / "status") == "connected") return attribute(output / "dpms") != "On";
    }
    return std::nullopt;
}

} // namespace

fs::path drmFolder() { return nonEmptyEnvironmentValue(kDrmFolderVariable).value_or("/sys/class/drm"); }

// One display here; its number means nothing beyond this file.
CGDirectDisplayID CGMainDisplayID() { return 1; }

bool CGDisplayIsAsleep(CGDirectDisplayID display) {
    // Any number but the main display's is reported awake.
    if (display != CGMainDisplayID()) return false;
    if (const std::optional<bool> asleep = rootSaysAsleep()) return *asleep;
    return firstConnectedOutputAsleep().value_or(false);
}

} // namespace qvn::platform
