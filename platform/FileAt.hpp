#pragma once
// A file named from an open folder rather than from the root: the *at()
// calls reach that folder wherever it was moved since it was opened, and
// fail once it was removed, never landing in a folder that took its place.
// No path through /proc is involved, so this holds in any pid namespace and
// where /proc is not mounted at all.

#include <fcntl.h>

#include <filesystem>

namespace qvn::platform {

struct FileAt {
    // An open folder, or AT_FDCWD for `name` taken as an ordinary path.
    int folder = AT_FDCWD;
    // Relative to `folder`.
    std::filesystem::path name;
    // What messages call the file; `name` when empty.
    std::filesystem::path shown;

    // The file at the ordinary path `path`.
    static FileAt path(const std::filesystem::path& path) { return {AT_FDCWD, path, path}; }
    const std::filesystem::path& shownName() const { return shown.empty() ? name : shown; }
    // Another entry of the same folder as this file.
    FileAt sibling(const std::filesystem::path& filename) const;
};

inline FileAt FileAt::sibling(const std::filesystem::path& filename) const {
    std::filesystem::path other = name;
    std::filesystem::path otherShown = shownName();
    other.replace_filename(filename);
    otherShown.replace_filename(filename);
    return {folder, other, otherShown};
}

} // namespace qvn::platform
