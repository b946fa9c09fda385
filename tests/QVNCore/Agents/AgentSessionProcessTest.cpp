// Discovery over the real process table. The harnesses are copies (not
// links: the process table resolves links) of real programs under the
// harness names, started with an explicit environment, since an inherited
// TERM_PROGRAM or ORCA variable would change the attribution. Other agent
// sessions may run on this machine, so only sessions whose roots the test
// started are looked at.

#include "QVNCore/Agents/AgentSessionReader.hpp"

#include "support/ChildGroup.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Fixture for scans of live processes: it builds harness executables under the test's home and
// reads the result through the libproc implementations, with nothing faked.
class AgentSessionProcessTest : public testing::PlatformFixture {
protected:
    // A copy of the shell under a harness name.
    fs::path harnessCopy(const std::string& name) const {
        // The canonical folder matters because the tests compare these paths as text with what the
        // process table reports; a link anywhere in the home path would make them differ.
        const fs::path folder = fs::canonical(home()) / "bin";
        fs::create_directories(folder);
        const fs::path copy = folder / name;
        // copy_file throws when the target exists, so each harness name can be copied once per
        // home.
        fs::copy_file(fs::canonical("/bin/sh"), copy);
        return copy;
    }

    // Each call runs a new scan, so two calls compare two snapshots and the processes must stay
    // alive between them. An empty result means that the scan saw no session rooted at exactly
    // this pid, even if the pid belongs to another session.
    std::optional<AgentSession> sessionOf(pid_t root) const {
        for (AgentSession& session : reader.sessions()) {
            if (session.rootPid == root) return std::move(session);
        }
        return std::nullopt;
    }

    // The processes below `root` whose executable is `path`.
    static std::vector<pid_t> runningIn(pid_t root, const fs::path& path) {
        // The tree's answer includes the root itself. Leaving it out lets a search for the claude
        // copy find just the nested one, although the root runs the same executable.
        std::vector<pid_t> found;
        for (const pid_t pid : LibprocProcessTree().descendants(root)) {
            if (pid != root && executablePath(pid) == path.string()) found.push_back(pid);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // The four sources stand before the reader because members are built in declaration order and
    // destroyed in reverse, so they outlive it.
    LibprocProcessListing listing;
    LibprocProcessTree tree;
    LibprocProcessCwd cwd;
    LibprocProcessEnvironment environment;
    LibprocAgentSessionReader reader{listing, tree, cwd, environment};
};

// The script builds two branches below the root claude: sh, a nested claude and its sleep on one
// side, codex and its sleep on the other. The nested claude must be absorbed, while codex must
// show up both as a session and inside the outer one.
TEST_F(AgentSessionProcessTest, AClaudeTreeWithANestedClaudeAndACodexOfItsOwn) {
    const fs::path claude = harnessCopy("claude");
    const fs::path codex = harnessCopy("codex");
    // The space in the name checks that the path survives as one piece. The script receives it as
    // $0 and changes into it, so every process below inherits it as working folder.
    const fs::path project = fs::canonical(home()) / "my project";
    fs::create_directories(project);
    const auto before = std::chrono::system_clock::now();
    // The trailing "true" keeps each shell from replacing itself with its
    // last command.
    testing::ChildGroup root(
        {claude.string(), "-c",
         "cd \"$0\" || exit 1\n"
         "/bin/sh -c \"$HARNESS_CLAUDE -c 'sleep 30; true'; true\" &\n"
         "\"$HARNESS_CODEX\" -c 'sleep 30; true' &\n"
         "wait",
         project.string()},
        std::vector<std::string>{"PATH=/usr/bin:/bin", "TERM_PROGRAM=tmux", "HARNESS_CLAUDE=" + claude.string(),
                                 "HARNESS_CODEX=" + codex.string()});
    const fs::path sleep = fs::canonical("/bin/sleep");
    // The sleeps are the leaves of both branches, so once two of them run, all the shells above
    // them have started and the pid lists read next are complete.
    ASSERT_TRUE(testing::waitUntil([&] { return runningIn(root.pid(), sleep).size() == 2; }));
    const auto after = std::chrono::system_clock::now();
    const std::vector<pid_t> nested = runningIn(root.pid(), claude);
    const std::vector<pid_t> codexes = runningIn(root.pid(), codex);
    ASSERT_EQ(nested.size(), 1u);
    ASSERT_EQ(codexes.size(), 1u);

    const std::optional<AgentSession> session = sessionOf(root.pid());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->harness, AgentHarness::claude);
    EXPECT_EQ(session->executable, claude.string());
    EXPECT_EQ(session->projectPath, project.string());
    EXPECT_EQ(session->projectName, "my project");
    EXPECT_EQ(session->sourceName, "tmux");
    EXPECT_EQ(session->sourceBundleId, std::nullopt);
    ASSERT_TRUE(session->startedAt);
    // Cuts a time to whole seconds, the precision the session id carries.
    const auto seconds = [](auto when) {
        return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    };
    const std::int64_t started = seconds(*session->startedAt);
    // Two seconds of slack on either side tolerate a small disagreement between the reported start
    // time and the clock read by the test.
    EXPECT_GE(started, seconds(before) - 2);
    EXPECT_LE(started, seconds(after) + 2);
    // The id joins pid and start second, so a pid that is reused in a later second gives a
    // different id.
    EXPECT_EQ(session->id, std::to_string(root.pid()) + ":" + std::to_string(started));
    const std::unordered_set<pid_t> tree = LibprocProcessTree().descendants(root.pid());
    // The set has no order while the session lists its pids ascending, hence the sort before
    // comparing.
    std::vector<pid_t> everyPid(tree.begin(), tree.end());
    std::sort(everyPid.begin(), everyPid.end());
    EXPECT_EQ(session->pids, everyPid);
    EXPECT_EQ(tree.size(), 6u) << "claude, sh, nested claude, codex and two sleeps";

    EXPECT_FALSE(sessionOf(nested[0])) << "a claude inside a claude session is part of it";
    // Nesting counts only within the same harness: codex has a claude above it and still becomes a
    // root of its own.
    const std::optional<AgentSession> inner = sessionOf(codexes[0]);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->harness, AgentHarness::codex);
    EXPECT_EQ(inner->projectPath, project.string());
    // Sessions may overlap, so adding up processes or memory over all sessions would count the
    // codex branch twice.
    for (const pid_t pid : inner->pids) {
        EXPECT_TRUE(tree.contains(pid)) << pid << " is a process of the outer session too";
    }
}

// With PATH as the whole environment there is no sign to go by, and attribution has to come from
// the bundle folder around the executable.
TEST_F(AgentSessionProcessTest, AHarnessInsideAnAppBundleIsAttributedToIt) {
    const fs::path base = fs::canonical(home());
    const testing::FakeAppBundle withInfo(base / "a", "Editor",
                                          testing::plistText("CFBundleIdentifier", "com.example.editor"), "claude");
    const testing::FakeAppBundle withoutInfo(base / "b", "Editor", std::nullopt, "codex");
    const testing::FakeAppBundle nameless(base / "c", "", std::nullopt, "opencode");
    const std::vector<std::string> plain{"PATH=/usr/bin:/bin"};
    const auto first = withInfo.launch({"30"}, plain);
    const auto second = withoutInfo.launch({"30"}, plain);
    const auto third = nameless.launch({"30"}, plain);

    // With an Info.plist the identifier is known, without one only the folder's name is. A folder
    // called just ".app" has no stem to use and gives "app".
    const struct {
        pid_t root;
        LaunchingApp expected;
    } cases[] = {
        {first->pid(), {"Editor", "com.example.editor"}},
        {second->pid(), {"Editor", std::nullopt}},
        {third->pid(), {"app", std::nullopt}},
    };
    for (const auto& c : cases) {
        const std::optional<AgentSession> session = sessionOf(c.root);
        ASSERT_TRUE(session) << c.expected.name;
        EXPECT_EQ((LaunchingApp{session->sourceName, session->sourceBundleId}), c.expected);
    }
}

TEST(ProcessCwd, NoAnswerForSmallAndEndedPids) {
    const LibprocProcessCwd cwd;
    EXPECT_EQ(cwd.cwd(0), std::nullopt);
    // Pid 1 is alive, so the missing answer here has another cause than the ended process below.
    EXPECT_EQ(cwd.cwd(1), std::nullopt);
    EXPECT_EQ(cwd.cwd(testing::pidOfEndedProcess()), std::nullopt);
    EXPECT_EQ(cwd.cwd(::getpid()), fs::current_path().string());
}

} // namespace
} // namespace qvn
