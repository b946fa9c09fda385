/*
 * Checks how a process and its descendants are found, first in hand-made tables from child to
 * parent and then among live processes. descendantsIn works on a table alone, so unknown pids and
 * loops can be tried without starting anything. The live test starts a small shell tree, waits
 * until it has settled and checks the path, parent and start time of its members.
 */
#include "QVNCore/Process/ProcessTree.hpp"

#include "QVNCore/Workload/ProcessListing.hpp"
#include "support/ChildGroup.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace qvn {
namespace {

using Parents = std::unordered_map<pid_t, pid_t>;
using Pids = std::unordered_set<pid_t>;

TEST(ProcessTree, DescendantsInAParentTable) {
    // 5 is the app's parent, 10 the app, 11 its helper with child 12, 13 a
    // second child, 20 an unrelated sibling of the app.
    const Parents app{{5, 1}, {10, 5}, {11, 10}, {12, 11}, {13, 10}, {20, 5}};
    // The root belongs to its own result even when the table lacks it. With 2 and 3 naming each
    // other, a walk that did not remember the pids it had visited would never end.
    const struct {
        const char* name;
        Parents parents;
        pid_t root;
        Pids expected;
    } cases[] = {
        {"app with helper and grandchild", app, 10, {10, 11, 12, 13}},
        {"leaf", app, 12, {12}},
        {"unknown pid", app, 99999, {99999}},
        {"empty table", {}, 7, {7}},
        {"two pids naming each other", {{2, 3}, {3, 2}}, 2, {2, 3}},
        {"cycle below the root", {{4, 1}, {5, 4}, {6, 5}, {4, 6}}, 4, {4, 5, 6}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibprocProcessTree::descendantsIn(c.parents, c.root), c.expected) << c.name;
    }
}

TEST(ProcessTree, PidThatDoesNotExistIsItsOwnTree) {
    const pid_t gone = testing::pidOfEndedProcess();
    EXPECT_EQ(LibprocProcessTree().descendants(gone), Pids{gone});
}

TEST(ProcessTree, ParentMapLeavesOutPidsZeroAndOne) {
    const Parents parents = LibprocProcessTree::parentMap();
    EXPECT_EQ(parents.count(0), 0u);
    EXPECT_EQ(parents.count(1), 0u);
    // An empty map would pass the two checks above; this entry shows that the map was filled.
    ASSERT_EQ(parents.count(getpid()), 1u);
    EXPECT_EQ(parents.at(getpid()), getppid());
}

// A shell with a sleeping child and a subshell that has a sleeping child
// of its own: four processes below this test.
TEST(ProcessTree, FindsARealTreeWithPathsParentsAndStartTimes) {
    const auto before = std::chrono::system_clock::now();
    testing::ChildGroup tree({"/bin/sh", "-c", "(sleep 30 & wait) & sleep 30 & wait"});
    const LibprocProcessTree reader;
    Pids found;
    // The shells fork one after another, so the tree is polled until all four processes are there.
    ASSERT_TRUE(testing::waitUntil([&] {
        found = reader.descendants(tree.pid());
        return found.size() == 4;
    }));
    const auto after = std::chrono::system_clock::now();
    EXPECT_EQ(found.count(getpid()), 0u);

    const LibprocProcessListing listing;
    std::map<std::string, int> programs;
    // A forked child carries the shell's path until it has become sleep, so four pids alone do not
    // mean that the tree has settled.
    ASSERT_TRUE(testing::waitUntil([&] {
        programs.clear();
        for (const pid_t pid : found) {
            if (auto record = listing.record(pid)) ++programs[std::filesystem::path(record->path).filename()];
        }
        return programs["sleep"] == 2;
    }));
    for (const pid_t pid : found) {
        const auto record = listing.record(pid);
        ASSERT_TRUE(record.has_value());
        ASSERT_TRUE(record->startedAt.has_value());
        // The kernel's boot time is given in whole seconds.
        EXPECT_GT(*record->startedAt, before - std::chrono::seconds(2));
        EXPECT_LT(*record->startedAt, after + std::chrono::seconds(2));
        const auto parent = listing.parent(pid);
        ASSERT_TRUE(parent.has_value());
        // The outer shell is the child of this test; the parents of the other three must be in the
        // found set.
        EXPECT_TRUE(pid == tree.pid() ? *parent == getpid() : found.count(*parent) == 1) << pid;
    }
    EXPECT_EQ(programs.size(), 2u);
}

} // namespace
} // namespace qvn
