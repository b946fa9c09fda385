#pragma once
// Stand-ins for the rules store's readers: a runner that writes down each
// run instead of starting taskpolicy, and an app list that the test sets up
// (the process tree comes from the shared support fakes).

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"
#include "support/FakeProcessTree.hpp"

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
