#include "support/SmallDisk.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

namespace qvn::testing {
namespace {

constexpr const char* kFillerName = "filler";

} // namespace

SmallDisk::SmallDisk(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
}

// A lazy unmount as the fallback: the folder must never stay a mount point
// under a temporary folder that is about to be removed.
SmallDisk::~SmallDisk() {
    if (mounted_ && ::umount(folder_.c_str()) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallDisk::fill() const {
    const int fd = ::open((folder_ / kFillerName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open the filler in " + folder_.string());
    const std::array<char, 4096> block{};
    std::size_t size = block.size();
    // Smaller writes once a whole block no longer fits, down to one byte.
    while (size > 0) {
        if (::write(fd, block.data(), size) < 0) {
            if (errno != ENOSPC) break;
            size /= 2;
        }
    }
    ::close(fd);
}

void SmallDisk::empty() const { std::filesystem::remove(folder_ / kFillerName); }

} // namespace qvn::testing
