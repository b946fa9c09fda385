#pragma once
// Stand-ins for the rules store's three readers: a runner that writes down
// each run instead of starting taskpolicy, and a process table and app list
// that the test sets up.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"

#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace qvn::testing {

struct PolicyRun {
    RuleMode mode;
    pid_t pid;
    bool operator==(const PolicyRun&) const = default;
    friend void PrintTo(const PolicyRun& run, std::ostream* out) { *out << toString(run.mode) << " " << run.pid; }
};

class FakeTaskpolicy final : public TaskpolicyRunning {
public:
    // With `executor`, every run first waits a second on its clock, so a
    // test can start other operations while one is suspended.
    explicit FakeTaskpolicy(Executor* executor = nullptr) : executor_(executor) {}

    Task<bool> apply(RuleMode mode, pid_t pid) override {
        if (executor_ != nullptr) co_await sleepFor(*executor_, std::chrono::seconds(1));
        co_return applySync(mode, pid);
    }
    bool applySync(RuleMode mode, pid_t pid) override {
        runs.push_back({mode, pid});
        return !failing.contains(pid);
    }

    std::vector<PolicyRun> runs;
    std::set<pid_t> failing;

private:
    Executor* executor_;
};

class FakeProcessTree final : public ProcessTreeReading {
public:
    std::unordered_set<pid_t> descendants(pid_t root) const override {
        const auto found = trees.find(root);
        if (found == trees.end()) return {root};
        return {found->second.begin(), found->second.end()};
    }
    std::map<pid_t, std::set<pid_t>> trees; // root -> root and descendants
};

class FakeAppListing final : public RunningAppListing {
public:
    std::vector<RunningApp> runningApps() const override {
        ++reads;
        return apps;
    }
    std::vector<RunningApp> apps;
    mutable int reads = 0;
};

} // namespace qvn::testing
