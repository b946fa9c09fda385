#pragma once
// The model behind the Disk tab: a fixed catalogue of rebuildable folders in
// the home folder, their measurement, the deletion of the cleanable ones and
// the purge of the disk buffer cache. Holds no state.
//
// Deletion never reaches through a link: the folders above the removed one
// are resolved and must lie inside the home folder, and a removed path that
// is itself a link loses only the link, never what it points to. Any program
// of the user could otherwise plant ~/.npm/_cacache -> ~/Documents, or swap
// ~/.cache for a link while the folder is measured; the removal itself walks
// down from the home folder refusing links, so such a swap is refused too.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Services/CleanupCandidate.hpp"
#include "QVNCore/Services/CleanupError.hpp"
#include "QVNCore/Services/CleanupItem.hpp"
#include "QVNCore/Services/DiskUsageMeter.hpp"
#include "QVNCore/Process/MergedOutputRunner.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qvn {

// Success carries the purge command's output, failure the error to show.
using PurgeResult = std::variant<std::string, CleanupError>;

namespace DiskCleanup {

// Thirteen rows: seven only measured, then six cleanable.
const std::vector<CleanupCandidate>& candidates();

// "~/rest" becomes home/rest; any other text (a lone "~" included) is taken
// as it stands.
std::filesystem::path expand(std::string_view path, const std::filesystem::path& home);

// Measures the candidates whose folder exists, at most four at once off the
// executor's thread, and returns the measured rows largest first; a row
// whose measurement fails is left out. Never fails.
Task<std::vector<CleanupItem>> scan(Executor& executor, std::filesystem::path home,
                                    std::vector<CleanupCandidate> candidates, DiskUsageMeter usage = {});

// Removes a cleanable row's folder (looked up in the built-in catalogue) and
// returns the KiB measured in it just before, 0 when that measurement failed.
// Throws CleanupError: outsideHome also when a folder on the way became a
// link or a file during the measurement (nothing is removed then). Blocks the calling thread.
std::int64_t deleteItem(std::string_view id, const std::filesystem::path& home, const DiskUsageMeter& usage = {});

// Runs purge through one administrator prompt, with no time limit. Never
// throws. `runner` must outlive the task.
Task<PurgeResult> purgeCaches(Executor& executor, const MergedOutputRunning& runner);
Task<PurgeResult> purgeCaches(Executor& executor);

// "512 KB", "1.5 MB", "2.0 GB": one decimal, a point whatever the locale.
std::string format(std::int64_t kb);

} // namespace DiskCleanup

} // namespace qvn
