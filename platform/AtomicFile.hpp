#pragma once
// Replaces a file whole: readers (a later load, another process) see either
// the previous content or the new one, never a part.

#include <filesystem>
#include <optional>
#include <string_view>

namespace qvn::platform {

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames
// it over `path`. With `mode` the new file gets exactly those permission bits;
// without, the process default (0666 less the umask) applies. On failure the
// temporary file is removed, `path` is left as it was, and std::system_error
// is thrown naming the path and the system's reason. Temporary files of
// `path` left by a writer that is no longer running (a save killed before
// its rename) are removed first.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt);

} // namespace qvn::platform
