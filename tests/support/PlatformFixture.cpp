/*
 * Points the process environment and the platform root override at the test's private folders in
 * SetUp, and puts the environment back in TearDown. Both go through savedVariables_, which holds
 * each changed variable's former value, or nothing if it was unset.
 */
#include "support/PlatformFixture.hpp"

#include "platform/Environment.hpp"
#include "platform/PlatformRoot.hpp"

#include <ranges>

namespace qvn::testing {

namespace fs = std::filesystem;

void PlatformFixture::SetUp() {
    // Through the environment's lock: threads of an earlier test may still read.
    changeVariable(platform::kPlatformRootVariable, root().string());
    changeVariable("HOME", home().string());
    changeVariable("QVN_CONFIG_DIR",
                   configDirMode_ == ConfigDir::temporary ? std::optional(configDir().string()) : std::nullopt);
    platform::setPlatformRootOverride(root());
}

void PlatformFixture::TearDown() {
    platform::setPlatformRootOverride(std::nullopt);
    // Undone newest first, so a name changed twice would end with its oldest value.
    for (auto& [name, value] : std::ranges::reverse_view(savedVariables_)) {
        platform::setEnvironmentValue(name.c_str(), value);
    }
    savedVariables_.clear();
}

void PlatformFixture::changeVariable(const char* name, std::optional<std::string> value) {
    savedVariables_.emplace_back(name, platform::environmentValue(name));
    platform::setEnvironmentValue(name, value);
}

} // namespace qvn::testing
