#pragma once
// A platform root of one's own (a copy of the built one), with a home folder
// and a configuration folder beside it, in a temporary folder removed with
// it. Pointing a process at them is up to the user (PlatformFixture does it
// for tests).

#include "support/TempDir.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qvn::testing {

class PrivatePlatform {
public:
    PrivatePlatform();

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& home() const { return home_; }
    const std::filesystem::path& configDir() const { return configDir_; }

    // Writes `text` to `relativePath` inside the root, creating folders;
    // `permissions` replaces the file's mode (a script stand-in needs 0755).
    std::filesystem::path writeRootFile(const std::filesystem::path& relativePath, std::string_view text,
                                        std::optional<std::filesystem::perms> permissions = std::nullopt) const;
    // The file's content, or nothing when it cannot be read.
    std::optional<std::string> readRootFile(const std::filesystem::path& relativePath) const;

private:
    TempDir base_;
    std::filesystem::path root_;
    std::filesystem::path home_;
    std::filesystem::path configDir_;
};

} // namespace qvn::testing
