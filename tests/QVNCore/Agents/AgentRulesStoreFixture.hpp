#pragma once
// An agent rules store over fakes: sessions the test lists, a process tree
// it sets up and a taskpolicy runner that writes runs down. Its two files
// lie in a temporary folder, and its operations run on a manual executor.

#include "QVNCore/Agents/AgentRulesStore.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/FakeProcessTree.hpp"
#include "support/FakeSessionReader.hpp"
#include "support/FakeTaskpolicy.hpp"
#include "support/ProcessWait.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qvn::testing {

class AgentRulesStoreFixture : public ::testing::Test {
protected:
    std::filesystem::path rulesFile() const { return dir / "config" / "agent-rules.json"; }
    std::filesystem::path intentsFile() const { return dir / "config" / "agent-intents.json"; }

    AgentRulesStore& store() {
        if (!store_) {
            store_ = AgentRulesStore::create(
                executor, {rulesFile(), intentsFile(), reader, tree, runner, [this] { return wallNow; }});
        }
        return *store_;
    }
    void rebuildStore() { store_.reset(); }

    // A session rooted at `root` whose tree holds `pids` (the root added).
    AgentSession session(pid_t root, std::string project, std::set<pid_t> pids = {},
                         AgentHarness harness = AgentHarness::claude) {
        AgentSession made;
        made.rootPid = root;
        made.id = std::to_string(root) + ":1700000000";
        made.harness = harness;
        made.projectPath = std::move(project);
        made.sourceName = "tmux";
        pids.insert(root);
        tree->trees[root] = pids;
        made.pids.assign(pids.begin(), pids.end());
        return made;
    }

    // Runs the operation to its end, moving the clock on whenever nothing
    // else is left to run (a slow runner waits on it).
    template <class T>
    T finish(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        driveUntil([&] { return handle.isDone(); });
        EXPECT_TRUE(handle.isDone());
        if constexpr (!std::is_void_v<T>) return handle.result();
    }

    void driveUntil(const std::function<bool()>& condition) {
        stepUntil(condition, [&] {
            executor.runUntil([&] { return condition() || executor.pendingCount() > 0; });
            if (!condition()) executor.advance(std::chrono::milliseconds(250));
        });
    }

    std::vector<PolicyRun> takeRuns() { return std::exchange(runner->runs, {}); }

    TempDir dir;
    ManualExecutor executor;
    std::chrono::system_clock::time_point wallNow =
        std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    std::shared_ptr<FakeSessionReader> reader = std::make_shared<FakeSessionReader>();
    std::shared_ptr<FakeProcessTree> tree = std::make_shared<FakeProcessTree>();
    std::shared_ptr<FakeTaskpolicy> runner = std::make_shared<FakeTaskpolicy>();

private:
    std::shared_ptr<AgentRulesStore> store_;
};

} // namespace qvn::testing
