/*
 * Checks how a process is traced up through its ancestors to the origin that started it, and how
 * several origins merge into a list. The walking tests fill a Tree, which feeds a fake process
 * table, asked for parents, and a record map, which tells what the sample saw. They then check the
 * resulting name, kind, chain, count and pids. The caching test calls the walk directly so that
 * two walks can share one ParentCache.
 */
#include "QVNCore/Workload/ProcessOriginWalk.hpp"

#include "support/FakeProcessTable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

using testing::FakeProcessTable;

const std::string kOriginTool = "/Users/me/bin/tool";
const std::string kOriginEditor = "/Applications/Editor.app/Contents/MacOS/Editor";

ProcessRecord at(pid_t pid, const std::string& path) {
    ProcessRecord record;
    record.pid = pid;
    record.path = path;
    return record;
}

// A table and the sample's record map built from the same processes; a
// process left out of the map stands for one the sample skipped.
struct Tree {
    FakeProcessTable table;
    RecordTable records;

    void add(pid_t pid, const std::string& path, std::optional<pid_t> parent, bool inSample = true) {
        table.add(at(pid, path), parent);
        if (inSample) records.insert(at(pid, path));
    }

    // Each call gets a fresh ParentCache, so processes added between two calls are seen and no
    // answer carries over.
    ProcessOrigin originOf(pid_t pid) {
        ParentCache parents(table);
        // The qualifier is needed: the member of the same name hides the free function.
        return qvn::originOf(pid, records, parents);
    }
};

TEST(SamplerOrigin, NearestAppElseNearestNamedProcessElseLaunchd) {
    Tree tree;
    tree.add(100, kOriginEditor, 1);
    tree.add(101, "/bin/zsh", 100);
    // The app wins over the nearer zsh and ends the chain, so launchd does not follow it.
    tree.add(102, kOriginTool, 101); // shell under an app
    tree.add(110, kOriginTool, 1);   // straight under launchd
    tree.add(120, "/usr/sbin/syncd", 1);
    tree.add(121, kOriginTool, 120); // under an unlabelled daemon
    tree.add(130, "/Users/me/bin/runner", 1);
    tree.add(131, kOriginTool, 130); // under another bare binary
    // The path has no last part, so the name falls back to "unknown", yet pid 140 is still
    // reported. Parent 0 closes the chain with launchd just as parent 1 does.
    tree.add(140, "/", 0);
    tree.add(141, kOriginTool, 140); // under a process without a last name

    const struct {
        pid_t pid;
        ProcessOrigin expected;
    } cases[] = {
        {102, {"Editor", "app", {"zsh", "Editor"}, 1, {100}}},
        {110, {"launchd", "system", {"launchd"}, 1, {}}},
        {121, {"syncd", "system", {"syncd", "launchd"}, 1, {120}}},
        {131, {"runner", "bin", {"runner", "launchd"}, 1, {130}}},
        {141, {"unknown", "system", {"unknown", "launchd"}, 1, {140}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tree.originOf(c.pid), c.expected) << c.pid;
    }
}

TEST(SamplerOrigin, WalkEndsAtProcessesOutsideTheSample) {
    Tree tree;
    tree.add(200, "/Users/me/bin/self", 1, false); // this program: protected
    tree.add(201, kOriginTool, 200);
    tree.add(210, "/Users/me/bin/parent", 200);
    tree.add(211, kOriginTool, 210);
    tree.add(220, kOriginTool, std::nullopt); // parent unreadable

    EXPECT_EQ(tree.originOf(201), (ProcessOrigin{"unknown", "system", {}, 1, {}}));
    // The walk takes 210, then stops at 200, which has no record. The chain therefore lacks the
    // closing launchd that reaching pid 1 would add.
    EXPECT_EQ(tree.originOf(211), (ProcessOrigin{"parent", "bin", {"parent"}, 1, {210}}));
    EXPECT_EQ(tree.originOf(220), (ProcessOrigin{"unknown", "system", {}, 1, {}}));
}

TEST(SamplerOrigin, AProcessNamedLaunchdIsNeverTheFallback) {
    Tree tree;
    tree.add(300, "/opt/launchd", 0);
    tree.add(301, kOriginTool, 300);
    // The first launchd in the chain is process 300, the second the end of the walk. Had 300 been
    // taken as the origin, the pids would hold it, as they hold 130 for runner.
    EXPECT_EQ(tree.originOf(301), (ProcessOrigin{"launchd", "system", {"launchd", "launchd"}, 1, {}}));
}

TEST(SamplerOrigin, StopsAfterTwelveAncestorsAndOnLoops) {
    Tree tree;
    // 13 levels of bare binaries above the tool, the top one an app.
    tree.add(400, kOriginEditor, 1);
    // Each level is the child of the pid below it. From 414 the twelve ancestors are 413 down to
    // 402, so the walk never gets to the app at 400 and the nearest name, level413, stands.
    for (pid_t pid = 401; pid <= 413; ++pid) tree.add(pid, "/Users/me/bin/level" + std::to_string(pid), pid - 1);
    tree.add(414, kOriginTool, 413);
    const ProcessOrigin deep = tree.originOf(414);
    EXPECT_EQ(deep.name, "level413");
    EXPECT_EQ(deep.pids, (std::vector<pid_t>{413}));
    EXPECT_EQ(deep.chain.size(), 12u);
    EXPECT_EQ(deep.chain.back(), "level402");
    EXPECT_EQ(tree.table.parentQuestions(401), 0);

    // 500 and 501 are each other's parent. From 502 the walk takes a, then b, and stops on meeting
    // 500 again.
    tree.add(500, "/Users/me/bin/a", 501);
    tree.add(501, "/Users/me/bin/b", 500);
    tree.add(502, kOriginTool, 500);
    EXPECT_EQ(tree.originOf(502), (ProcessOrigin{"a", "bin", {"a", "b"}, 1, {500}}));
}

TEST(SamplerOrigin, SharedCacheAsksEachParentOnce) {
    Tree tree;
    tree.add(600, kOriginEditor, 1);
    tree.add(601, "/bin/zsh", 600);
    tree.add(602, kOriginTool, 601);
    tree.add(603, kOriginTool, 601);
    ParentCache parents(tree.table);
    originOf(602, tree.records, parents);
    originOf(603, tree.records, parents);
    EXPECT_EQ(tree.table.parentQuestions(601), 1);

    // An unreadable parent is remembered too, so the second walk does not ask again.
    tree.add(610, kOriginTool, std::nullopt);
    originOf(610, tree.records, parents);
    originOf(610, tree.records, parents);
    EXPECT_EQ(tree.table.parentQuestions(610), 1);
}

TEST(SamplerOrigin, MergesByNameOrderedByCountThenName) {
    const std::vector<ProcessOrigin> origins{
        {"Zed", "app", {"zsh", "Zed"}, 1, {30}},
        {"Editor", "app", {"Editor"}, 1, {20}},
        {"Zed", "app", {"Zed"}, 1, {10}},
        {"Alpha", "app", {"Alpha"}, 1, {40}},
        {"Zed", "app", {"Zed"}, 1, {30}},
    };
    // Zed counts 3 origins but lists pid 30 once, with pids ascending. Alpha and Editor tie at 1,
    // so the name decides, although Editor came first.
    EXPECT_EQ(mergeOrigins(origins), (std::vector<ProcessOrigin>{
                                         {"Zed", "app", {"zsh", "Zed"}, 3, {10, 30}},
                                         {"Alpha", "app", {"Alpha"}, 1, {40}},
                                         {"Editor", "app", {"Editor"}, 1, {20}},
                                     }));
    EXPECT_TRUE(mergeOrigins({}).empty());
}

} // namespace
} // namespace qvn
