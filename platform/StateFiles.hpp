#pragma once
// Opening the system's own files (state, logs, the decision log) by one set
// of rules, so that whatever another program or account leaves at their
// paths cannot stall, exhaust or redirect us: opens never block (a FIFO
// never waits for a writer), only regular files are used, reads stop at a
// bound, appends never follow a link, and a mode is set on the open
// descriptor, never through the path.

#include "platform/Descriptors.hpp"
#include "platform/FileAt.hpp"

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qvn::platform {

// Far above any file the system writes for itself.
inline constexpr std::size_t kStateFileLimit = 8 * 1024 * 1024;

// Reads the whole regular file at `path` (a link to one is followed) into
// `bytes`; 0 or an errno: that of the open or read, EISDIR for a folder,
// EINVAL for anything else that is not a regular file (a FIFO, a device),
// EFBIG when it holds more than `limit` bytes (then `bytes` is unchanged).
int readStateFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit = kStateFileLimit);
// The same for a file named from an open folder.
int readStateFile(const FileAt& file, std::string& bytes, std::size_t limit = kStateFileLimit);

struct AppendRules {
    // Given to a file this open creates, and set on the descriptor of one
    // that was there.
    std::optional<mode_t> mode;
    // Refuse a file that another account owns (EACCES).
    bool ownAccountOnly = false;
};

// Opens `path` for appending, creating it when missing. Never follows a
// link at `path` (ELOOP) and never blocks; anything but a regular file is
// refused (EINVAL). `error` is 0 or the errno; the descriptor is closed then.
FileDescriptor openForAppend(const std::filesystem::path& path, const AppendRules& rules, int& error);
// The same for a file named from an open folder.
FileDescriptor openForAppend(const FileAt& file, const AppendRules& rules, int& error);

} // namespace qvn::platform
