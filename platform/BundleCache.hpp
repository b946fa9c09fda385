#pragma once
// What the workspace read of each bundle's Info.plist, kept while the file
// stays as it was (same file, size and times): the same few apps are named
// on every activation, and reading a property list is the dear part of
// naming one. Safe to share between threads.

#include "platform/WorkspaceBundle.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace qvn::platform {

class BundleCache {
public:
    // Read afresh when Info.plist changed, appeared or went away.
    BundleInfo read(const std::filesystem::path& bundle);

private:
    struct Entry {
        struct stat file;
        bool present;
        BundleInfo info;
    };

    std::mutex mutex_;
    std::map<std::filesystem::path, Entry> entries_;
};

} // namespace qvn::platform
