// Each public action hands a weak hold of this part to a static task, which
// takes the part again after every wait, never across one.

#include "QuorvaneApp/State/BlockersAndDisk.hpp"

#include "QuorvaneApp/State/BlockerAction.hpp"
#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Services/DiskCleanup.hpp"
#include "platform/HomeFolder.hpp"
#include "platform/Workspace.hpp"

#include <signal.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>

namespace qvn {
namespace {

constexpr const char* kGoneText = "That blocker is gone already.";
constexpr const char* kPurgedText = "Purge finished. It drops the disk buffer cache only — app memory is untouched.";

// Sends the request blockerAction allows; a quit goes to the app that runs
// under that pid now, and nowhere when there is none.
void actOn(const SleepAssertion& blocker) {
    // blockerAction reads the process afresh here, so the choice rests on what runs under the pid
    // now, not on the caller's earlier answer.
    switch (blockerAction(blocker)) {
    case BlockerAction::stop:
        ::kill(blocker.pid, SIGTERM);
        break;
    case BlockerAction::quit: {
        const platform::Workspace workspace;
        if (const auto app = workspace.runningApplication(blocker.pid)) workspace.terminate(*app);
        break;
    }
    case BlockerAction::system:
        break;
    }
}

} // namespace

BlockersAndDisk::BlockersAndDisk(AppContext& context, WorkloadControl& workload,
                                 std::shared_ptr<SleepAssertionReading> assertionReader, DiskUsageMeter diskUsage)
    : context_(context), workload_(workload), assertionReader_(std::move(assertionReader)),
      diskUsage_(std::move(diskUsage)) {}

Task<void> BlockersAndDisk::refreshAssertions() { return readAssertions(lifetime_.ref(*this), assertionReader_); }

Task<void> BlockersAndDisk::readAssertions(Self self, std::shared_ptr<SleepAssertionReading> reader) {
    MainExecutor* executor = nullptr;
    // The hold ends with this statement but the executor pointer is used after it, so the executor
    // must outlive the task.
    if (const auto live = self.lock()) executor = &live->context_.executor();
    if (!executor) co_return;
    // The closure owns a share of the reader, so the read can finish off the main thread even
    // after the part is gone.
    auto read = [reader] { return reader->assertions(); };
    std::vector<SleepAssertion> listed = co_await offMain(*executor, std::move(read));
    const auto live = self.lock();
    if (!live) co_return;
    live->assertions_.set(std::move(listed));
    live->assertionsUpdated_.set(live->context_.wallTime());
}

Task<void> BlockersAndDisk::endBlocker(SleepAssertion assertion) {
    return endBlockerRun(lifetime_.ref(*this), std::move(assertion));
}

// The gate is read again after the first read: the list may come back once
// the app has begun to shut down.
Task<void> BlockersAndDisk::endBlockerRun(Self self, SleepAssertion assertion) {
    // Stays empty when the part is gone or the gate is closed. The task is made under the hold but
    // awaited outside it, so no hold spans the wait.
    Task<void> before;
    if (const auto live = self.lock(); live && live->context_.shuttingDown().isOpen()) {
        before = live->refreshAssertions();
    }
    if (!before.valid()) co_return;
    co_await std::move(before);

    MainExecutor* executor = nullptr;
    if (const auto live = self.lock(); live && live->context_.shuttingDown().isOpen()) {
        const auto& listed = live->assertions_.value();
        // Kind and reason are not compared, so a holder whose reason changed in the meantime still
        // matches, while a pid now listed under another name does not.
        const auto found = std::find_if(listed.begin(), listed.end(), [&](const SleepAssertion& entry) {
            return entry.pid == assertion.pid && entry.name == assertion.name;
        });
        if (found == listed.end()) {
            live->context_.showBanner(kGoneText, Tone::info);
            co_return;
        }
        // Nothing was done to the holder, so the settle time and the second read are skipped.
        if (blockerAction(*found) == BlockerAction::system) co_return;
        // found points into the published list and stays valid because nothing waits or sets that
        // list after the search.
        actOn(*found);
        executor = &live->context_.executor();
    }
    if (!executor) co_return;
    // The holder needs a moment to exit and lose its assertion; a read made at once could still
    // list it.
    co_await sleepFor(*executor, kEndSettle);

    Task<void> after;
    if (const auto live = self.lock()) after = live->refreshAssertions();
    if (after.valid()) co_await std::move(after);
}

Task<void> BlockersAndDisk::scanDisk() { return scanRun(lifetime_.ref(*this), false); }

Task<void> BlockersAndDisk::scanDiskIfNeeded() { return scanRun(lifetime_.ref(*this), true); }

// The flag is taken when the task runs, not when it is made: a task that
// never runs leaves it down.
Task<void> BlockersAndDisk::scanRun(Self self, bool onlyFirst) {
    bool scanning = false;
    if (const auto live = self.lock()) {
        // With 5 rows on show, scanDisk goes ahead and scanDiskIfNeeded does not; a running scan
        // stops both. A scan that found no rows leaves the list empty, so it counts as not
        // scanned.
        scanning = !live->scanningDisk_.value() && !(onlyFirst && !live->diskItems_.value().empty());
        // No wait lies between the test and this set, so two tasks on the main executor cannot
        // both start.
        if (scanning) live->scanningDisk_.set(true);
    }
    if (scanning) co_await rescan(self);
}

Task<void> BlockersAndDisk::rescan(Self self) {
    Task<std::vector<CleanupItem>> scanning;
    if (const auto live = self.lock()) {
        scanning = DiskCleanup::scan(live->context_.executor(), platform::homeFolder(), DiskCleanup::candidates(),
                                     live->diskUsage_);
    }
    if (!scanning.valid()) co_return;
    std::vector<CleanupItem> rows = co_await std::move(scanning);

    Task<void> memory;
    if (const auto live = self.lock()) {
        // The rows are published before the memory sample, while the flag stays up until that
        // sample is done too.
        live->diskItems_.set(std::move(rows));
        memory = live->workload_.refreshMemory(false);
    }
    if (!memory.valid()) co_return;
    co_await std::move(memory);
    if (const auto live = self.lock()) live->scanningDisk_.set(false);
}

Task<void> BlockersAndDisk::deleteDiskItem(std::string id) { return deleteRun(lifetime_.ref(*this), std::move(id)); }

// Any failure, not only the catalogue's own, ends in the banner and the
// rescan: the flag must come down.
Task<void> BlockersAndDisk::deleteRun(Self self, std::string id) {
    MainExecutor* executor = nullptr;
    if (const auto live = self.lock(); live && !live->scanningDisk_.value()) {
        // Scans test the same flag, so a deletion is refused while a scan runs, and the reverse.
        live->scanningDisk_.set(true);
        executor = &live->context_.executor();
    }
    if (!executor) co_return;
    // The closure carries its own id and home folder, so the work off the main thread touches
    // nothing of the part.
    auto remove = [id = std::move(id), home = platform::homeFolder()] { return DiskCleanup::deleteItem(id, home); };
    std::string text;
    Tone tone = Tone::info;
    // A coroutine cannot co_await inside a catch handler, so the outcome is kept in text and tone
    // and the waiting goes on after the try.
    try {
        text = "Freed " + DiskCleanup::format(co_await offMain(*executor, std::move(remove))) + ".";
    } catch (const std::exception& error) {
        text = error.what();
        tone = Tone::error;
    }
    if (const auto live = self.lock()) {
        live->context_.showBanner(std::move(text), tone);
    } else {
        co_return;
    }
    // The flag is still up from the start of the deletion; rescan lowers it at its end.
    co_await rescan(self);
}

Task<void> BlockersAndDisk::purgeCaches() { return purgeRun(lifetime_.ref(*this)); }

Task<void> BlockersAndDisk::purgeRun(Self self) {
    MainExecutor* executor = nullptr;
    if (const auto live = self.lock()) executor = &live->context_.executor();
    if (!executor) co_return;
    const PurgeResult result = co_await DiskCleanup::purgeCaches(*executor);
    const auto live = self.lock();
    if (!live) co_return;
    // get_if gives null when the result holds something other than a CleanupError, which is the
    // success case.
    if (const auto* failure = std::get_if<CleanupError>(&result)) {
        live->context_.showBanner(failure->what(), Tone::error);
    } else {
        live->context_.showBanner(kPurgedText, Tone::info);
    }
}

} // namespace qvn
