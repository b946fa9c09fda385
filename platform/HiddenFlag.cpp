/*
 * Keeps a file's hidden flag as an extended attribute whose presence alone counts.
 */
#include "platform/HiddenFlag.hpp"

#include <cerrno>
#include <sys/xattr.h>

namespace qvn::platform {
namespace {

constexpr const char* kAttribute = "user.qvn.hidden";

} // namespace

bool setHiddenFlag(const std::filesystem::path& path, bool hidden) {
    if (hidden) return ::setxattr(path.c_str(), kAttribute, "1", 1, 0) == 0;
    // ENODATA means the flag was not there, so clearing it twice succeeds.
    return ::removexattr(path.c_str(), kAttribute) == 0 || errno == ENODATA;
}

bool hasHiddenFlag(const std::filesystem::path& path) {
    return ::getxattr(path.c_str(), kAttribute, nullptr, 0) >= 0;
}

} // namespace qvn::platform
