#pragma once
// A test fixture that gives each test its own platform root (a copy of the
// built one), home folder and configuration folder, and points both this
// process and the children it starts at them.

#include <gtest/gtest.h>

#include "support/PrivatePlatform.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvn::testing {

class PlatformFixture : public ::testing::Test, public PrivatePlatform {
public:
    // Tests of behaviour that the variable's mere presence switches off
    // (the session store's stale-flag repair) run without QVN_CONFIG_DIR;
    // the configuration folder is there all the same.
    enum class ConfigDir { temporary, unset };

    explicit PlatformFixture(ConfigDir configDir = ConfigDir::temporary) : configDirMode_(configDir) {}

protected:
    void SetUp() override;
    void TearDown() override;

private:
    // Sets (or with nothing, unsets) a variable and remembers its old value.
    void changeVariable(const char* name, std::optional<std::string> value);

    ConfigDir configDirMode_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables_;
};

} // namespace qvn::testing
