#pragma once
// Replaces a file whole: readers (a later load, another process) see either
// the previous content or the new one, never a part.

#include <filesystem>
#include <optional>
#include <string_view>

namespace qvn::platform {

// How far a write has gone when it returns. `disk`: the new file is on the
// disk before the rename, and the rename after it. `content`: the new file
// is on the disk before the rename, and the rename is left to the system's
// write-back. Either way a power loss brings back the previous content or
// the new one, whole, never an empty file; after `content` it may bring
// back the previous one. For writes repeated every second, whose next one
// comes before the rename would matter. `none`: file and rename are left to
// the write-back; readers still see one content or the other, whole, but a
// power loss may leave an empty or part-written file. Only for state that
// is rebuilt after a restart and that a reader takes as empty when it is
// not whole.
enum class FileSync { disk, content, none };

// Writes `bytes` to a new file beside `path` and renames it over `path`,
// synced as `sync` says; with `none` the new file and the old swap places
// and the old one is removed, which spares the file system an early
// write-out. With `mode` the new file gets exactly those permission bits;
// without, the process default (0666 less the umask) applies. On failure
// the new file is removed, `path` is left as it was, and std::system_error
// is thrown naming the path and the system's reason. New files of `path`
// left by a writer that is no longer running (a save killed before its
// rename) are removed first.
//
// `ownTemporary`, when given, is where the new file goes instead: a path
// on the file system of `path` that no other writer uses at the same time
// (the caller holds a lock), made anew by each write and gone after it, so
// that nothing is left to look for. In a folder of its own it keeps a
// watcher of `path`'s folder from waking for anything but the moves of
// `path` itself.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt, FileSync sync = FileSync::disk,
                         const std::filesystem::path& ownTemporary = {});

} // namespace qvn::platform
