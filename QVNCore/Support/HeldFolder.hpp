#pragma once
// The configuration folder as the one-app lock holds it: open for the whole
// run, so that the app's files are reached from its descriptor (the *at()
// calls of platform/FileAt.hpp) and go with the folder wherever it is
// renamed, and nowhere once it is removed; never into a folder that took
// its place, which another start could run on.

#include "platform/Descriptors.hpp"

#include <atomic>
#include <filesystem>

namespace qvn {

class HeldFolder {
public:
    // `folder` is open on the folder found at `path`.
    HeldFolder(platform::FileDescriptor folder, std::filesystem::path path);
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    int descriptor() const { return folder_.get(); }
    // The path it was opened by: what messages name, and where programs that
    // know only the path (the control API's bridges) look for it.
    const std::filesystem::path& path() const { return path_; }
    // Whether `path()` still leads to this folder.
    bool atItsPath() const;
    // Whether no name leads to it any more.
    bool removed() const;
    // Says, the first time only, that the folder was removed and that
    // nothing more is saved: a save that fails for that reason fails on
    // every later try, some every second.
    void tellRemoved() const;

private:
    platform::FileDescriptor folder_;
    std::filesystem::path path_;
    mutable std::atomic<bool> told_{false};
};

} // namespace qvn
