/*
 * Answers capacity queries through the system's statfs, swapping the macOS data volume path for
 * the root, and fills the caller's record only on success.
 */
#include "platform/Statfs.hpp"

#include <sys/vfs.h>

#include <cerrno>
#include <limits>
#include <string_view>

namespace qvn::platform {

int statfs(const char* path, StatfsRecord* record) {
    if (path == nullptr || record == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const char* local = std::string_view(path) == kDataVolumePath ? "/" : path;
    struct ::statfs volume {};
    if (::statfs(local, &volume) != 0) return -1;
    // The record holds the block size in 32 bits; a larger one fails instead of being cut short.
    if (volume.f_bsize <= 0 || static_cast<unsigned long>(volume.f_bsize) > std::numeric_limits<std::uint32_t>::max()) {
        errno = EOVERFLOW;
        return -1;
    }
    *record = StatfsRecord{static_cast<std::uint32_t>(volume.f_bsize), volume.f_blocks, volume.f_bfree, volume.f_bavail};
    return 0;
}

} // namespace qvn::platform
