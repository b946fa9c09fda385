#pragma once
// A test fixture that gives each test its own platform root (a copy of the
// built one), home folder and configuration folder, and points both this
// process and the children it starts at them.

#include <gtest/gtest.h>

#include "support/TempDir.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvn::testing {

class PlatformFixture : public ::testing::Test {
public:
    // Tests of behaviour that the variable's mere presence switches off
    // (the session store's stale-flag repair) run without QVN_CONFIG_DIR.
    enum class ConfigDir { temporary, unset };

    explicit PlatformFixture(ConfigDir configDir = ConfigDir::temporary) : configDirMode_(configDir) {}

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& home() const { return home_; }
    // The temporary configuration folder (created even when QVN_CONFIG_DIR
    // stays unset).
    const std::filesystem::path& configDir() const { return configDir_; }

    // Writes `text` to `relativePath` inside the root, creating folders;
    // `permissions` replaces the file's mode (a script stand-in needs 0755).
    std::filesystem::path writeRootFile(const std::filesystem::path& relativePath, std::string_view text,
                                        std::optional<std::filesystem::perms> permissions = std::nullopt) const;
    // The file's content, or nothing when it cannot be read.
    std::optional<std::string> readRootFile(const std::filesystem::path& relativePath) const;

protected:
    void SetUp() override;
    void TearDown() override;

private:
    // Sets (or with nothing, unsets) a variable and remembers its old value.
    void changeVariable(const char* name, std::optional<std::string> value);

    ConfigDir configDirMode_;
    TempDir base_;
    std::filesystem::path root_;
    std::filesystem::path home_;
    std::filesystem::path configDir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables_;
};

} // namespace qvn::testing
