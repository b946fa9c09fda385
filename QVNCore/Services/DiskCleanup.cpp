/*
 * Measures the catalogue's folders, deletes a cleanable one and purges the disk cache. scan drops
 * absent candidates, measures the rest batch by batch on worker threads and sorts the rows by
 * size. deleteItem looks up the id, resolves where the removal goes, measures that place and only
 * then removes it, so the link checks come before the slow measurement and the removal checks the
 * way again after it. The purge runs a script through osascript and hands failures back as values.
 */
#include "QVNCore/Services/DiskCleanup.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Support/RemoveBelow.hpp"
#include "QVNCore/Support/Text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

namespace qvn::DiskCleanup {
namespace {

namespace fs = std::filesystem;

// Bounds the threads, and with them the measuring commands, that run at one time.
constexpr std::size_t kMeasuredAtOnce = 4;
constexpr const char* kPurgeScript = R"(do shell script "/usr/sbin/purge" with administrator privileges)";

std::vector<CleanupCandidate> buildCatalogue() {
    return {
        {"wechat", "WeChat (\u5FAE\u4FE1 cache & downloads)", "~/Library/Containers/com.tencent.xinWeChat", {}},
        {"qq", "QQ container", "~/Library/Containers/com.tencent.qq", {}},
        {"edge", "Microsoft Edge", "~/Library/Application Support/Microsoft Edge", {}},
        {"notion", "Notion cache", "~/Library/Application Support/Notion", {}},
        {"docker", "Docker containers", "~/Library/Containers/com.docker.docker", {}},
        {"colima", "Colima VM", "~/.colima", {}},
        {"ollama", "Ollama models", "~/.ollama", {}},
        {"brew", "Homebrew cache", "~/Library/Caches/Homebrew", "~/Library/Caches/Homebrew"},
        {"pnpm", "pnpm store", "~/Library/pnpm", "~/Library/pnpm"},
        {"npm", "npm cache", "~/.npm", "~/.npm/_cacache"},
        {"pip", "pip cache", "~/.cache/pip", "~/.cache/pip"},
        {"caches", "User Caches", "~/Library/Caches", "~/Library/Caches"},
        {"logs", "System logs (older)", "~/Library/Logs/DiagnosticReports", "~/Library/Logs/DiagnosticReports"},
    };
}

std::optional<CleanupItem> measure(const CleanupCandidate& candidate, const fs::path& home,
                                   const DiskUsageMeter& usage) {
    const fs::path path = expand(candidate.path, home);
    const auto kb = usage.kb(path);
    if (!kb) return std::nullopt;
    return CleanupItem{candidate.id, candidate.name, path.string(), *kb, candidate.cleanable()};
}

// Blocks until every candidate of the batch is measured, each on a thread of
// its own.
std::vector<CleanupItem> measureBatch(std::span<const CleanupCandidate> batch, const fs::path& home,
                                      const DiskUsageMeter& usage) {
    // One slot per candidate, allocated before the threads start: each thread writes only its own
    // slot, so no lock is needed and the rows keep the order of the batch.
    std::vector<std::optional<CleanupItem>> results(batch.size());
    {
        // The threads join when this block ends, so each slot is final before the loop below reads
        // it.
        std::vector<std::jthread> threads;
        for (std::size_t index = 0; index < batch.size(); ++index) {
            // index is captured by value because the loop goes on changing it while earlier
            // threads run.
            threads.emplace_back([&, index] { results[index] = measure(batch[index], home, usage); });
        }
    }
    std::vector<CleanupItem> items;
    for (auto& result : results) {
        if (result) items.push_back(std::move(*result));
    }
    return items;
}

// Compares text, so both paths must already be resolved. The added slash keeps /home/u2 from
// passing as inside /home/u, and the folder does not count as inside itself, so the home folder
// cannot become the target.
bool isInside(const fs::path& path, const fs::path& folder) {
    return path.string().starts_with(folder.string() + "/");
}

// Where deletion goes, found before the measurement: the home folder and
// the path below it, the folders above the removed one resolved, a link at
// its end kept as a link.
struct RemovalTarget {
    fs::path home;
    fs::path relative;
};

// Throws CleanupError when the target, or what a link there points to, is
// not inside the home folder.
RemovalTarget removalTarget(const fs::path& cleanPath, const fs::path& home) {
    std::error_code error;
    // The home folder may itself be reached through a link; resolving it gives both sides of the
    // comparison the same form.
    const fs::path realHome = fs::weakly_canonical(home, error);
    if (error) throw CleanupError::failed(error.message());
    // Only the parent is resolved, since resolving the last name would replace a link by what it
    // points to. If ~/.cache links to /data/c, ~/.cache/pip becomes /data/c/pip and is refused
    // below.
    const fs::path target = fs::weakly_canonical(cleanPath.parent_path(), error) / cleanPath.filename();
    if (error) throw CleanupError::failed(error.message());
    if (!isInside(target, realHome)) throw CleanupError::outsideHome();
    // Although only the link would be removed, one that leads outside the home folder or cannot be
    // resolved is refused too. A missing target is not a link and passes.
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        const fs::path linked = fs::weakly_canonical(target, error);
        if (error || !isInside(linked, realHome)) throw CleanupError::outsideHome();
    }
    // For /home/u/.npm/_cacache the relative part is .npm/_cacache, which the removal walks down
    // name by name.
    return {realHome, target.lexically_relative(realHome)};
}

// The names may have changed since they were resolved (the measurement
// takes seconds): the removal walks down from the home folder refusing
// links, so a folder on the way swapped for a link removes nothing.
void removeTarget(const RemovalTarget& target) {
    try {
        removeBelow(target.home, target.relative);
    } catch (const PathChanged&) {
        throw CleanupError::outsideHome();
    } catch (const std::system_error& error) {
        throw CleanupError::failed(error.code().message());
    }
}

// A std::exception from the runner and a non-zero status both become a CleanupError value, so the
// awaiting caller gets a result to show and no throw.
PurgeResult runPurge(const MergedOutputRunning& runner) {
    MergedOutput result;
    try {
        result = runner.run("/usr/bin/osascript", {"-e", kPurgeScript});
    } catch (const std::exception& launchError) {
        return CleanupError::failed(launchError.what());
    }
    if (result.status == 0) return std::move(result.output);
    return CleanupError::failed(result.output.empty() ? "purge failed" : result.output);
}

// The largest 64-bit KiB count is about 8.8e12 GB, which takes 15 characters, so the buffer cannot
// run out.
std::string oneDecimal(double value) {
    std::array<char, 64> buffer{};
    return std::string(buffer.data(), std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::fixed, 1).ptr);
}

} // namespace

const std::vector<CleanupCandidate>& candidates() {
    static const std::vector<CleanupCandidate> catalogue = buildCatalogue();
    return catalogue;
}

fs::path expand(std::string_view path, const fs::path& home) {
    // The slash is dropped along with the "~", because joining home with a path that starts with
    // "/" would discard home.
    if (path.starts_with("~/")) return home / path.substr(2);
    return fs::path(path);
}

// A coroutine that suspends: the folder, candidates and meter are taken by value so that they live
// in its frame, while the executor is a reference and must outlive the task.
Task<std::vector<CleanupItem>> scan(Executor& executor, fs::path home, std::vector<CleanupCandidate> candidates,
                                    DiskUsageMeter usage) {
    std::vector<CleanupCandidate> present;
    for (CleanupCandidate& candidate : candidates) {
        std::error_code error;
        // The overload with an error code returns false instead of throwing, so a path that cannot
        // be checked counts as absent.
        if (fs::exists(expand(candidate.path, home), error)) present.push_back(std::move(candidate));
    }
    std::vector<CleanupItem> items;
    // Thirteen present candidates make batches of 4, 4, 4 and 1. A batch starts only when the one
    // before has finished, so one slow folder holds up the rest.
    for (std::size_t start = 0; start < present.size(); start += kMeasuredAtOnce) {
        const std::span<const CleanupCandidate> batch(present.data() + start,
                                                      std::min(kMeasuredAtOnce, present.size() - start));
        // The batch and the lambda refer to this coroutine's locals, so present must not change
        // while the worker runs.
        std::vector<CleanupItem> measured = co_await offMain(executor, [&] { return measureBatch(batch, home, usage); });
        std::move(measured.begin(), measured.end(), std::back_inserter(items));
    }
    // Stable, so rows of equal size keep the order of the candidates.
    std::stable_sort(items.begin(), items.end(), [](const CleanupItem& a, const CleanupItem& b) { return a.kb > b.kb; });
    co_return items;
}

std::int64_t deleteItem(std::string_view id, const fs::path& home, const DiskUsageMeter& usage) {
    const auto& catalogue = candidates();
    const auto row = std::find_if(catalogue.begin(), catalogue.end(),
                                  [id](const CleanupCandidate& candidate) { return candidate.id == id; });
    // A measure-only row is refused with the same error as an unknown id.
    if (row == catalogue.end() || !row->cleanable()) throw CleanupError::unknownCandidate();
    const RemovalTarget target = removalTarget(expand(*row->cleanPath, home), home);
    // Measures the folder to be removed, not the row's displayed path: for npm the figure covers
    // _cacache alone. A failed measurement does not stop the deletion.
    const std::int64_t kb = usage.kb(target.home / target.relative).value_or(0);
    removeTarget(target);
    return kb;
}

Task<PurgeResult> purgeCaches(Executor& executor, const MergedOutputRunning& runner) {
    co_return co_await offMain(executor, [&runner] { return runPurge(runner); });
}

Task<PurgeResult> purgeCaches(Executor& executor) {
    // Static because the other overload keeps a reference to the runner until the task ends.
    static const MergedOutputRunner systemRunner;
    co_return co_await purgeCaches(executor, systemRunner);
}

// 1536 gives "1.5 MB". The unit is chosen before rounding, so 1048575 reads "1024.0 MB" and
// 1048576 reads "1.0 GB".
std::string format(std::int64_t kb) {
    if (kb < 1024) return decimalText(kb) + " KB";
    if (kb < 1'048'576) return oneDecimal(static_cast<double>(kb) / 1024.0) + " MB";
    return oneDecimal(static_cast<double>(kb) / 1'048'576.0) + " GB";
}

} // namespace qvn::DiskCleanup
