#pragma once
// Saving one of the system's own state files. They hold what the user set
// and which projects and apps they use, so they are private to the account:
// the folders we create for them are 0700 and the files 0600.

#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <string_view>

namespace qvn {

// Creates the missing folders above a location by path (0700 each, the
// home's Library included when it is missing), then replaces the file whole
// with `bytes` and mode 0600, synced as `sync` says. A location in a held
// folder goes into that folder wherever it is, and no folder is made for it.
// Bytes beyond what a store reads back (platform::kStateFileLimit) are
// refused with EFBIG before anything is touched: such a file would be set
// aside whole at the next start, every setting in it lost. Throws
// std::filesystem_error (a folder), FolderRemoved (the held folder was
// removed) or std::system_error (the file, its size) naming the path and the
// reason; the file is then left as it was.
void saveStateFile(const StateLocation& location, std::string_view bytes, FileSync sync = FileSync::disk);

// Removes the file; a file that is not there is no failure. False when
// something there could not be removed.
bool removeStateFile(const StateLocation& location);

} // namespace qvn
