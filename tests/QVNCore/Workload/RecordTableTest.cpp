/*
 * Checks a table that keeps process records in ascending pid order, one per pid. Records enter
 * singly through insert or in bulk through fill, which takes a listing, candidate pids and a
 * filter. The tests read the table back by iterating and through find, which returns null for a
 * pid it does not hold. Most use made-up records, and the last one fills the table from the
 * running system.
 */
#include "QVNCore/Workload/RecordTable.hpp"

#include "support/FakeProcessTable.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

ProcessRecord record(pid_t pid, const std::string& path) {
    ProcessRecord made;
    made.pid = pid;
    made.path = path;
    return made;
}

// Keeps the table's own order and does not sort, so comparing the result checks order as well as
// content.
std::vector<pid_t> pidsOf(const RecordTable& table) {
    std::vector<pid_t> pids;
    for (const ProcessRecord& held : table) pids.push_back(held.pid);
    return pids;
}

TEST(RecordTable, StaysInPidOrderAndHoldsOneRecordPerPid) {
    RecordTable table;
    for (const pid_t pid : {20, 30, 10, 25}) table.insert(record(pid, "/bin/a"));
    table.insert(record(25, "/bin/b"));
    EXPECT_EQ(pidsOf(table), (std::vector<pid_t>{10, 20, 25, 30}));
    ASSERT_NE(table.find(25), nullptr);
    EXPECT_EQ(table.find(25)->path, "/bin/b") << "a later record of a pid replaces the earlier";
    EXPECT_EQ(table.find(26), nullptr);

    table.erase(20);
    // Erasing a pid that is not held changes nothing.
    table.erase(99);
    EXPECT_EQ(pidsOf(table), (std::vector<pid_t>{10, 25, 30}));
}

// A fill replaces what the table held, whatever the order the pids come in,
// and leaves out what the filter drops and what cannot be read.
TEST(RecordTable, AFillReplacesTheTableInPidOrder) {
    testing::FakeProcessTable listing;
    for (const pid_t pid : {10, 20, 30}) {
        listing.add(record(pid, "/Applications/Long Named Editor " + std::to_string(pid)), 1);
    }
    listing.addVanished(40);
    RecordTable table;
    // Pid 5 is not among the pids of the fill, so it can only vanish if the fill discards what was
    // there before.
    table.insert(record(5, "/bin/old"));
    // Of the four pids the filter drops 20 and the listing cannot read 40, which leaves 10 and 30.
    table.fill(listing, {30, 40, 20, 10}, [](pid_t pid) { return pid != 20; });
    EXPECT_EQ(pidsOf(table), (std::vector<pid_t>{10, 30}));
    ASSERT_NE(table.find(30), nullptr);
    EXPECT_EQ(table.find(30)->path, "/Applications/Long Named Editor 30");

    // Going from two records to one shows that nothing of the larger fill lingers. The insert that
    // follows must likewise sort against 20 alone.
    table.fill(listing, {20}, [](pid_t) { return true; });
    EXPECT_EQ(pidsOf(table), (std::vector<pid_t>{20}));
    EXPECT_EQ(table.find(20)->path, "/Applications/Long Named Editor 20");
    EXPECT_EQ(table.find(30), nullptr) << "a record of the earlier fill is not held";
    table.insert(record(15, "/bin/new"));
    EXPECT_EQ(pidsOf(table), (std::vector<pid_t>{15, 20}));
}

// Read in place, the real table gives what a fresh read gives.
TEST(RecordTable, ARealFillMatchesAFreshRecord) {
    const LibprocProcessListing listing;
    RecordTable table;
    // The second round fills a table that already holds records, which must give the same fields
    // as filling an empty one.
    for (int round = 0; round < 2; ++round) {
        table.fill(listing, listing.allPids(), [](pid_t) { return true; });
        const ProcessRecord* self = table.find(::getpid());
        ASSERT_NE(self, nullptr);
        const std::optional<ProcessRecord> fresh = listing.record(::getpid());
        ASSERT_TRUE(fresh.has_value());
        EXPECT_EQ(self->path, fresh->path);
        EXPECT_EQ(self->parentPid, fresh->parentPid);
        EXPECT_EQ(self->startedAt, fresh->startedAt);
        EXPECT_EQ(self->path, executablePath(::getpid()).value_or(""));
    }
}

} // namespace
} // namespace qvn
