#pragma once
// The file a listening Unix socket leaves at its path: what may be removed
// to make room for a new one, and whether the one there is still ours.

#include <sys/types.h>

#include <optional>
#include <string>

namespace qvn {

// What becomes of a socket that a live process still serves: replaced by a
// server that takes over from it, or kept by one that must never.
enum class ServedSocket { replace, keep };

// Makes room for a socket at `path`. A socket that nobody serves any more
// (left by a run that ended, however it ended) or a link to nothing is
// removed, and so is a socket that takes a connection when `served` says
// replace. Anything else stays, a user's file too: the answer then says
// what is there ("a running process serves it", "it is a regular file, not
// a socket"). Nothing once the path is free.
std::optional<std::string> clearSocketPath(const std::string& path, ServedSocket served);

// Which file a path names. A socket descriptor reports its own inode, not
// its file's, so a server takes this from the path right after bind.
struct SocketFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const SocketFileIdentity&) const = default;
};
std::optional<SocketFileIdentity> socketFileIdentity(const std::string& path);

// Removes the file at `path` only while it is still `identity`: a newer
// instance may have put its own socket there.
void removeSocketFileIfSame(const std::string& path, const SocketFileIdentity& identity);

} // namespace qvn
