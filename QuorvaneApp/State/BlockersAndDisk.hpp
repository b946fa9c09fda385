#pragma once
// Sleep blockers and disk cleanup: the power assertions of other processes,
// with stopping caffeinate or quitting the app that holds one, and the
// cleanup catalogue's rows, with deleting one cache and purging the disk
// buffer cache. Only this part sets its published fields. Every action
// holds this part through its lifetime across its waits and ends without
// acting once it is gone. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Services/CleanupItem.hpp"
#include "QVNCore/Services/DiskUsageMeter.hpp"
#include "QVNCore/Workload/SleepAssertion.hpp"
#include "QVNCore/Workload/SleepAssertionReader.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class BlockersAndDisk {
public:
    // How long a stopped blocker gets before the list is read again.
    static constexpr Duration kEndSettle = std::chrono::milliseconds(300);

    // `assertionReader` reads the power assertions; `diskUsage` measures a
    // folder for the Disk tab's scans.
    BlockersAndDisk(AppContext& context, WorkloadControl& workload,
                    std::shared_ptr<SleepAssertionReading> assertionReader, DiskUsageMeter diskUsage);
    BlockersAndDisk(const BlockersAndDisk&) = delete;
    BlockersAndDisk& operator=(const BlockersAndDisk&) = delete;

    AppContext& context() const { return context_; }
    const Published<std::vector<SleepAssertion>>& assertions() const { return assertions_; }
    // When the list was last read; nothing before the first read.
    const Published<std::optional<std::chrono::system_clock::time_point>>& assertionsUpdated() const {
        return assertionsUpdated_;
    }
    const Published<std::vector<CleanupItem>>& diskItems() const { return diskItems_; }
    // A scan or a deletion runs; a second one meanwhile does nothing.
    const Published<bool>& scanningDisk() const { return scanningDisk_; }

    // Reads the assertions off the main thread and publishes them, also
    // when nothing changed.
    Task<void> refreshAssertions();
    // Reads the list again and acts on the entry with the same pid and
    // name, as blockerAction classifies it now: SIGTERM to caffeinate, a
    // polite quit to a regular app, nothing to the rest. Then it reads the
    // list once more, a moment later. The banner only says when the entry
    // is gone already. Nothing while the shutting-down gate is closed.
    Task<void> endBlocker(SleepAssertion assertion);

    // Measures the catalogue in the home folder.
    Task<void> scanDisk();
    // Only when no row was scanned yet and no scan runs.
    Task<void> scanDiskIfNeeded();
    // Deletes a cleanable row's folder, says in the banner what it freed or
    // why it failed, and scans again either way.
    Task<void> deleteDiskItem(std::string id);
    // One administrator prompt; the banner says how it went.
    Task<void> purgeCaches();

private:
    // Snapshot fixtures set the published fields straight.
    friend class PartFixtureAccess;
    using Self = LifetimeRef<BlockersAndDisk>;
    static Task<void> readAssertions(Self self, std::shared_ptr<SleepAssertionReading> reader);
    static Task<void> endBlockerRun(Self self, SleepAssertion assertion);
    // With onlyFirst, nothing once rows were scanned.
    static Task<void> scanRun(Self self, bool onlyFirst);
    static Task<void> deleteRun(Self self, std::string id);
    static Task<void> purgeRun(Self self);
    // With scanningDisk set: the rows, the memory sample, then the flag
    // cleared.
    static Task<void> rescan(Self self);

    AppContext& context_;
    WorkloadControl& workload_;
    std::shared_ptr<SleepAssertionReading> assertionReader_;
    DiskUsageMeter diskUsage_;

    Published<std::vector<SleepAssertion>> assertions_;
    Published<std::optional<std::chrono::system_clock::time_point>> assertionsUpdated_;
    Published<std::vector<CleanupItem>> diskItems_;
    Published<bool> scanningDisk_{false};
    Lifetime lifetime_;
};

} // namespace qvn
