#pragma once
// One row of the disk-cleanup catalogue: a folder in the home folder that
// grows large and can be rebuilt. Paths are written with "~/" for the home
// folder.

#include <optional>
#include <string>

namespace qvn {

struct CleanupCandidate {
    std::string id;   // unique in the catalogue; the key deletion takes
    std::string name;
    std::string path; // measured
    std::optional<std::string> cleanPath; // removed by deletion; none: only measured

    bool cleanable() const { return cleanPath.has_value(); }
    bool operator==(const CleanupCandidate&) const = default;
};

} // namespace qvn
