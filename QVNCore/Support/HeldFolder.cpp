/*
 * Compares the open folder with what its path names now, and reports its removal once. The
 * descriptor stays tied to the folder itself, so a rename or a replacement shows up as a
 * difference between the two.
 */
#include "QVNCore/Support/HeldFolder.hpp"

#include "QVNCore/Support/Log.hpp"

#include <sys/stat.h>

#include <utility>

namespace qvn {

HeldFolder::HeldFolder(platform::FileDescriptor folder, std::filesystem::path path)
    : folder_(std::move(folder)), path_(std::move(path)) {}

bool HeldFolder::atItsPath() const {
    struct stat held {};
    struct stat named {};
    // Inode numbers are unique only within one device, so both must match.
    return ::fstat(folder_.get(), &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// A removed folder keeps its inode while it is open, with no link left.
bool HeldFolder::removed() const {
    struct stat held {};
    return ::fstat(folder_.get(), &held) == 0 && held.st_nlink == 0;
}

void HeldFolder::tellRemoved() const {
    // exchange() sets the flag and returns its former value in one step, so of several threads
    // only one logs.
    if (told_.exchange(true)) return;
    logLine("[QVN] The configuration folder " + path_.string() +
            " was removed while Quorvane runs, so nothing more is saved: settings, sessions and frozen apps "
            "changed from now on are lost when Quorvane quits. Quit and start Quorvane again to save again.");
}

} // namespace qvn
