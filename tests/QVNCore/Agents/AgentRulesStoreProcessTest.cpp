// The agent rules store over the real process table and the taskpolicy
// stand-in. The rule covers only the test's own temporary project folder:
// a harness rule or a harness declaration would reach every agent session
// on the machine.

#include "QVNCore/Agents/AgentRulesStore.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/ChildGroup.hpp"
#include "support/PlatformFixture.hpp"

#include <sched.h>

#include <gtest/gtest.h>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Runs the store on the actual process readers. They are members because the session reader is
// given references to some of them, and as members they outlast the store that the test body
// creates.
class AgentRulesStoreProcessTest : public testing::PlatformFixture {
protected:
    template <class T>
    T finish(Task<T> task) {
        // Waits without moving the manual clock on.
        auto handle = spawn(executor, std::move(task));
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }));
        if constexpr (!std::is_void_v<T>) return handle.result();
    }

    ManualExecutor executor;
    LibprocProcessListing listing;
    LibprocProcessCwd cwd;
    LibprocProcessEnvironment environment;
    std::shared_ptr<LibprocProcessTree> tree = std::make_shared<LibprocProcessTree>();
};

TEST_F(AgentRulesStoreProcessTest, AnEcoProjectRuleMovesTheSessionToTheIdleClassUntilRestored) {
    // Links are resolved first, because the system reports a process's working folder in resolved
    // form and the rule is compared with it as text.
    const fs::path bin = fs::canonical(home()) / "bin";
    fs::create_directories(bin);
    // A shell under this name passes for an agent session.
    fs::copy_file(fs::canonical("/bin/sh"), bin / "claude");
    const fs::path project = fs::canonical(home()) / "project";
    fs::create_directories(project);
    // The argument after the script arrives as $0, here the project folder. The closing true keeps
    // the shell from replacing itself with sleep, so the session has two processes.
    testing::ChildGroup session(
        {(bin / "claude").string(), "-c", "cd \"$0\" || exit 1\nsleep 30; true", project.string()},
        std::vector<std::string>{"PATH=/usr/bin:/bin"});
    // Two processes also mean that the cd is done, since sleep starts after it.
    ASSERT_TRUE(testing::waitUntil([&] { return tree->descendants(session.pid()).size() == 2; }));

    const auto store = AgentRulesStore::create(
        executor, {configDir() / "agent-rules.json", configDir() / "agent-intents.json",
                   std::make_shared<LibprocAgentSessionReader>(listing, *tree, cwd, environment), tree,
                   std::make_shared<TaskpolicyRunner>(executor)});
    EXPECT_EQ(finish(store->set(AgentRuleTarget::project(project.string()), RuleMode::eco)),
              RuleChangeResult::ok(RuleMode::eco));
    ASSERT_EQ(store->controlled().size(), 1u);
    // Copied, because restoreAll empties the controlled map.
    const std::set<pid_t> pids = store->controlled().begin()->second.pids;
    EXPECT_EQ(pids.size(), 2u);
    // Asks the kernel rather than the store's own record.
    for (const pid_t pid : pids) EXPECT_EQ(::sched_getscheduler(pid), SCHED_IDLE) << pid;

    finish(store->restoreAll());
    for (const pid_t pid : pids) EXPECT_EQ(::sched_getscheduler(pid), SCHED_OTHER) << pid;
    EXPECT_TRUE(store->controlled().empty());
}

} // namespace
} // namespace qvn
