/*
 * Checks the session scan against scripted processes, which makes nesting, ordering, rounding and
 * attribution exact. Tests fill the fake table, tree, working folders and environments first and
 * then scan; the reader sees entries added after its construction. The fakes also count questions,
 * so a test can prove that something was not read, not just that the result is right. Root finding
 * and app attribution each climb the parent chain, and both limits are pinned down to the step.
 */
#include "QVNCore/Agents/AgentSessionReader.hpp"

#include "support/FakeProcessTable.hpp"
#include "support/FakeProcessTree.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using WallClock = std::chrono::system_clock;

class FakeCwd final : public ProcessCwdReading {
public:
    // Counts the read before the lookup, so questions about unknown pids show up too.
    std::optional<std::string> cwd(pid_t pid) const override {
        ++reads;
        const auto found = folders.find(pid);
        if (found == folders.end()) return std::nullopt;
        return found->second;
    }
    std::map<pid_t, std::string> folders;
    mutable int reads = 0;
};

class FakeEnvironment final : public ProcessEnvironmentReading {
public:
    // An unknown pid gives an empty map, which attribution treats as a process without signs.
    // Reads are kept per pid so that a test can tell whose environment was opened.
    EnvironmentMap environment(pid_t pid) const override {
        ++readsByPid[pid];
        const auto found = variables.find(pid);
        return found == variables.end() ? EnvironmentMap{} : found->second;
    }
    std::map<pid_t, EnvironmentMap> variables;
    mutable std::map<pid_t, int> readsByPid;
};

class AgentSessionReaderTest : public testing::PlatformFixture {
protected:
    // Puts one process in the table. Without a start time the session sorts first and its id ends
    // in 0; without a footprint it adds no memory.
    void add(pid_t pid, std::string path, std::optional<pid_t> parent, std::uint64_t footprint = 0,
             std::optional<WallClock::time_point> startedAt = std::nullopt) {
        ProcessRecord record;
        record.pid = pid;
        record.path = std::move(path);
        record.footprintBytes = footprint;
        record.startedAt = startedAt;
        table.add(record, parent);
    }

    std::vector<AgentSession> scan() const { return reader.sessions(); }

    static std::vector<pid_t> roots(const std::vector<AgentSession>& sessions) {
        std::vector<pid_t> pids;
        for (const AgentSession& session : sessions) pids.push_back(session.rootPid);
        return pids;
    }

    testing::FakeProcessTable table;
    testing::FakeProcessTree tree;
    FakeCwd cwd;
    FakeEnvironment environment;
    // Declared last because it is built from the four fakes above.
    LibprocAgentSessionReader reader{table, tree, cwd, environment};
};

// Working folders and environments are read only for roots, so a machine without a harness costs
// no such reads. The record with an empty path must not match a harness either.
TEST_F(AgentSessionReaderTest, WithoutAHarnessNothingMoreIsRead) {
    add(50, "/usr/bin/node", 1);
    add(51, "/bin/zsh", 50);
    add(52, "", 51);
    table.addVanished(53);
    EXPECT_TRUE(scan().empty());
    EXPECT_EQ(cwd.reads, 0);
    EXPECT_TRUE(environment.readsByPid.empty());
}

// From 102 the walk passes 101 and meets claude 100, so 102 is nested. From 103 it meets the same
// claude, but that is another harness, so codex stays a root.
TEST_F(AgentSessionReaderTest, OnlyTheOutermostProcessOfAHarnessIsARoot) {
    // claude 100 -> sh 101 -> claude 102, and codex 103 under the shell.
    add(100, "/usr/local/bin/claude", 99);
    add(99, "/bin/zsh", 1);
    add(101, "/bin/sh", 100);
    add(102, "/usr/local/bin/claude", 101);
    add(103, "/opt/codex", 101);
    tree.trees[100] = {100, 101, 102, 103};
    // A loop of parents ends the walk: 200 counts as a root.
    add(200, "/opt/bin/opencode", 201);
    // Climbing from 200 leads to 201 and back to 200. The walk must not take the process for its
    // own outer session, nor run forever.
    add(201, "/bin/bash", 200);
    const auto sessions = scan();
    EXPECT_EQ(roots(sessions), (std::vector<pid_t>{100, 103, 200}));
    // The outer session keeps the whole tree, including 103, which is also a session of its own.
    EXPECT_EQ(sessions[0].pids, (std::vector<pid_t>{100, 101, 102, 103}));
    EXPECT_EQ(sessions[1].harness, AgentHarness::codex);
    EXPECT_EQ(table.parentQuestions(1), 0) << "the walk stops below pid 2";
}

// Fixes the limit from both sides. At depth 31 the inner claude is 1032 and the outer one, 1000,
// is its 32nd parent: found, one session. At depth 32 the inner one is 1033 and 1000 is the 33rd
// parent: missed, two sessions.
TEST_F(AgentSessionReaderTest, TheNestingWalkLooksAtThirtyTwoParents) {
    for (const int depth : {31, 32}) {
        SCOPED_TRACE(depth);
        testing::FakeProcessTable chain;
        const auto addTo = [&](pid_t pid, const char* path, pid_t parent) {
            ProcessRecord record;
            record.pid = pid;
            record.path = path;
            chain.add(record, parent);
        };
        // An outer claude `depth + 1` steps above the inner one.
        addTo(1000, "/bin/claude", 1);
        for (pid_t pid = 1001; pid <= 1000 + depth; ++pid) addTo(pid, "/bin/sh", pid - 1);
        addTo(1001 + depth, "/bin/claude", 1000 + depth);
        // Each round needs its own table, or the chain of the first would remain in the second;
        // the other fakes are shared because they hold nothing for these pids.
        const LibprocAgentSessionReader deep(chain, tree, cwd, environment);
        const auto found = deep.sessions();
        EXPECT_EQ(found.size(), depth == 31 ? 1u : 2u);
    }
}

TEST_F(AgentSessionReaderTest, SessionFieldsComeFromTheRootAndItsTree) {
    // The 900 milliseconds show that the id cuts the seconds off: it ends in 1700000000, not in
    // 1700000001.
    const WallClock::time_point started = WallClock::time_point(1'700'000'000'900ms);
    add(400, "/Users/me/.local/bin/claude", 1, 1 << 20, started);
    add(401, "/usr/bin/node", 400, 1 << 20);
    add(402, "/usr/bin/node", 400, 1 << 20);
    // Out of order on purpose, as the session must list its pids ascending. 403 stays in that list
    // but has no record, so the memory is 3 MiB from the other three.
    tree.trees[400] = {402, 400, 401, 403}; // 403 ended before its record was read
    // The blanks around the path, the "." step and the trailing slash must all go, leaving
    // /Users/me/app/src, whose last part is the project name.
    cwd.folders[400] = " /Users/me/app/./src/ ";
    environment.variables[400] = {{"TERM_PROGRAM", "tmux"}, {"API_KEY", "secret"}};
    // Has neither start time, folder nor scripted tree: it sorts before 400 despite the higher
    // pid, has empty project fields and lists only itself.
    add(500, "/bin/codex", 1);

    const auto sessions = scan();
    ASSERT_EQ(sessions.size(), 2u);
    const AgentSession& codex = sessions[0];
    EXPECT_EQ(codex.id, "500:0");
    EXPECT_EQ(codex.projectPath, "");
    EXPECT_EQ(codex.projectName, "");
    EXPECT_EQ(codex.pids, std::vector<pid_t>{500});

    AgentSession expected;
    expected.id = "400:1700000000";
    expected.rootPid = 400;
    expected.startedAt = started;
    expected.harness = AgentHarness::claude;
    expected.executable = "/Users/me/.local/bin/claude";
    expected.projectPath = "/Users/me/app/src";
    expected.projectName = "src";
    expected.sourceName = "tmux";
    expected.pids = {400, 401, 402, 403};
    expected.memoryMB = 3;
    EXPECT_EQ(sessions[1], expected);
}

TEST_F(AgentSessionReaderTest, MemoryIsRoundedToWholeMebibytes) {
    // Halves round up: 1,572,864 bytes are 1.5 MiB and give 2, while 1,562,378 are about 1.49 and
    // give 1. Around half a mebibyte a single byte decides between 1 and 0.
    const std::pair<std::uint64_t, std::int64_t> cases[] = {
        {1'572'864, 2}, {1'562'378, 1}, {524'288, 1}, {524'287, 0}, {0, 0}};
    for (const auto& [bytes, mebibytes] : cases) {
        // Every round reuses pid 600, so the new record has to replace the last one for the single
        // session asserted below.
        add(600, "/bin/claude", 1, bytes);
        const auto sessions = scan();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].memoryMB, mebibytes) << bytes;
    }
}

// 701 and 710 have no start time and lead, by pid. 705 and 720 share nine o'clock, so the pid
// decides again; 700 started an hour later and comes last although its pid is the lowest.
TEST_F(AgentSessionReaderTest, OrderedByStartTimeMissingFirstThenByPid) {
    const WallClock::time_point nine = WallClock::time_point(32'400s);
    add(700, "/bin/claude", 1, 0, nine + 1h);
    add(710, "/bin/claude", 1);
    add(720, "/bin/claude", 1, 0, nine);
    add(705, "/bin/codex", 1, 0, nine);
    add(701, "/bin/codex", 1);
    EXPECT_EQ(roots(scan()), (std::vector<pid_t>{701, 710, 705, 720, 700}));
}

// 801 is nested in 800, so its environment must stay unread, and the root's is read exactly once.
TEST_F(AgentSessionReaderTest, AttributionReadsOnlyTheRootsEnvironment) {
    add(800, "/bin/claude", 1);
    add(801, "/bin/claude", 800);
    environment.variables[800] = {{"__CFBundleIdentifier", "com.apple.Terminal"}};
    const auto sessions = scan();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].sourceName, "Terminal");
    EXPECT_EQ(sessions[0].sourceBundleId, "com.apple.Terminal");
    EXPECT_EQ(environment.readsByPid, (std::map<pid_t, int>{{800, 1}}));
}

TEST_F(AgentSessionReaderTest, WithoutSignsTheNearestAncestorInABundleNamesTheApp) {
    // Only Editor gets an Info.plist; the other bundles can therefore yield a name but no
    // identifier.
    writeRootFile("Applications/Editor.app/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "<key>CFBundleIdentifier</key><string>com.example.editor</string>\n</dict>\n</plist>\n");
    add(900, "/Applications/Editor.app/Contents/MacOS/editor", 1);
    add(901, "/Applications/Other.app/Contents/MacOS/other", 900);
    add(902, "/Applications/Gone.app/Contents/MacOS/gone", 901);
    add(903, "/bin/zsh", 902);
    add(904, "/bin/claude", 903);
    // The scan's records decide which ancestors add a path: one it missed is
    // walked through.
    RecordTable scanned;
    // 902 is left out, so its bundle, Gone, is not considered although it is the nearest one. The
    // climb still goes through it, since parents come from the process table, and reaches Other at
    // 901.
    for (const pid_t pid : {900, 903, 901, 904}) scanned.insert(*table.record(pid));
    EXPECT_EQ(reader.sourceApp(904, scanned, ""), (LaunchingApp{"Other", std::nullopt}));
    scanned.erase(901);
    EXPECT_EQ(reader.sourceApp(904, scanned, ""), (LaunchingApp{"Editor", "com.example.editor"}));
    // The root's own path is tried before any ancestor's, so a harness shipped inside a bundle is
    // credited to that bundle.
    scanned.find(904)->path = "/Users/me/Tools.app/Contents/MacOS/claude";
    EXPECT_EQ(reader.sourceApp(904, scanned, ""), (LaunchingApp{"Tools", std::nullopt})) << "the root comes first";
    // With no records no step offers a path, and the fallback is launchd without an identifier.
    EXPECT_EQ(reader.sourceApp(904, RecordTable{}, ""), (LaunchingApp{"launchd", std::nullopt}));
}

TEST_F(AgentSessionReaderTest, TheAttributionWalkEndsAfterThirtyTwoParents) {
    // The bundle sits 33 parents above the root: out of reach.
    add(2000, "/Applications/Far.app/Contents/MacOS/far", 1);
    // Pids 2001 to 2032 are the 32 parents the walk may visit from 2033; the bundle at 2000 is one
    // step further.
    for (pid_t pid = 2001; pid <= 2032; ++pid) add(pid, "/bin/sh", pid - 1);
    add(2033, "/bin/claude", 2032);
    const auto sessions = scan();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].sourceName, "launchd");
    // Asking for the parent of 2000 would mean that a walk had gone on past the limit.
    EXPECT_EQ(table.parentQuestions(2000), 0);
}

} // namespace
} // namespace qvn
