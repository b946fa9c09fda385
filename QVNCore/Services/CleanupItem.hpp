#pragma once
// One measured row of the disk-cleanup catalogue, as the Disk tab shows it.

#include <cstdint>
#include <string>

namespace qvn {

struct CleanupItem {
    std::string id;
    std::string name;
    std::string path; // absolute, "~/" expanded, links left as they are
    std::int64_t kb = 0; // KiB as du -sk reports them
    bool cleanable = false;

    std::string size() const;
    bool operator==(const CleanupItem&) const = default;
};

} // namespace qvn
