#pragma once
// Replaces a file whole: readers (a later load, another process) see either
// the previous content or the new one, never a part.

#include "platform/FileAt.hpp"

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
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt, FileSync sync = FileSync::disk);

// The same for a file named from an open folder: the new file is made, and
// renamed over `file`, in that folder, wherever it is now; once the folder
// was removed the write fails (ENOENT) and nothing is made anywhere.
// Messages name `file.shownName()`.
void writeFileAtomically(const FileAt& file, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt, FileSync sync = FileSync::disk);

// The same for a file rewritten often, by a caller that holds a lock of
// its own and whose readers read `path` under a shared lock
// (readReplacedFile): `bytes` overwrite `spare`, a file on the file system
// of `path` that no other writer uses, which then swaps places with
// `path` and keeps its previous content for the next write. Overwriting a
// file costs the file system far less than making one and removing
// another, for every write. A spare that a reader still holds (it opened
// it while it was `path`) is left to that reader, whole, and a new one is
// made, with `mode`, as when there is none. In a folder of its own the
// spare keeps a watcher of `path`'s folder from waking for anything but
// the moves of `path` itself. On failure `path` is left as it was and
// std::system_error is thrown naming the path and the system's reason.
void rewriteThroughSpare(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms mode,
                         FileSync sync, const std::filesystem::path& spare);

} // namespace qvn::platform
