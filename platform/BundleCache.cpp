#include "platform/BundleCache.hpp"

#include <cstddef>
#include <utility>

namespace qvn::platform {
namespace {

// More bundles than a desktop runs apps from: past this the cache starts
// again, so that apps long gone do not pile up.
constexpr std::size_t kKeptBundles = 256;

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A file replaced whole (a new inode) or written in place (new times) is
// another reading, whatever its size.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

} // namespace

BundleInfo BundleCache::read(const std::filesystem::path& bundle) {
    struct stat file {};
    const bool present = ::stat((bundle / "Contents" / "Info.plist").c_str(), &file) == 0;
    {
        const std::lock_guard lock(mutex_);
        const auto known = entries_.find(bundle);
        if (known != entries_.end() && known->second.present == present &&
            (!present || sameFile(known->second.file, file))) {
            return known->second.info;
        }
    }
    BundleInfo info = readBundle(bundle);
    const std::lock_guard lock(mutex_);
    if (entries_.size() >= kKeptBundles) entries_.clear();
    entries_.insert_or_assign(bundle, Entry{file, present, info});
    return info;
}

} // namespace qvn::platform
