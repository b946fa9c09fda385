#include "support/PlatformFixture.hpp"

#include "platform/PlatformRoot.hpp"

#include <cstdlib>
#include <ranges>

namespace qvn::testing {

namespace fs = std::filesystem;

void PlatformFixture::SetUp() {
    // Before the test starts any thread: setenv is not safe beside readers.
    changeVariable(platform::kPlatformRootVariable, root().string());
    changeVariable("HOME", home().string());
    changeVariable("QVN_CONFIG_DIR",
                   configDirMode_ == ConfigDir::temporary ? std::optional(configDir().string()) : std::nullopt);
    platform::setPlatformRootOverride(root());
}

void PlatformFixture::TearDown() {
    platform::setPlatformRootOverride(std::nullopt);
    for (auto& [name, value] : std::ranges::reverse_view(savedVariables_)) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    savedVariables_.clear();
}

void PlatformFixture::changeVariable(const char* name, std::optional<std::string> value) {
    const char* previous = std::getenv(name);
    savedVariables_.emplace_back(name, previous != nullptr ? std::optional<std::string>(previous) : std::nullopt);
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

} // namespace qvn::testing
