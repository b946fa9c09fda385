/*
 * Builds a private platform root by copying the built one, with empty home and configuration
 * folders beside it, and reads and writes files under that root. Paths are taken relative to the
 * root; an absolute one would replace it when joined.
 */
#include "support/PrivatePlatform.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qvn::testing {

namespace fs = std::filesystem;

PrivatePlatform::PrivatePlatform()
    : root_(base_ / "platform-root"), home_(base_ / "home"), configDir_(base_ / "config") {
    // copy_file carries the permission bits, so the stand-ins stay executable.
    fs::copy(QVN_BUILT_PLATFORM_ROOT, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(home_);
    fs::create_directories(configDir_);
}

fs::path PrivatePlatform::writeRootFile(const fs::path& relativePath, std::string_view text,
                                        std::optional<fs::perms> permissions) const {
    const fs::path target = root_ / relativePath;
    fs::create_directories(target.parent_path());
    std::ofstream stream(target, std::ios::binary | std::ios::trunc);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushed here so that a failed write throws instead of passing unnoticed in the stream's
    // destructor.
    if (!stream.flush()) throw std::runtime_error("could not write " + target.string());
    // Set after the content, as the mode may deny writing, like the 0440 PrivateHelper asks for.
    if (permissions) fs::permissions(target, *permissions);
    return target;
}

std::optional<std::string> PrivatePlatform::readRootFile(const fs::path& relativePath) const {
    std::ifstream stream(root_ / relativePath, std::ios::binary);
    if (!stream) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

} // namespace qvn::testing
