#pragma once
// A taskpolicy runner that writes down each run instead of starting the
// tool, for the stores that apply scheduling modes.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"

#include <chrono>
#include <ostream>
#include <set>
#include <stdexcept>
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
        if (throwing.contains(pid)) throw std::runtime_error("taskpolicy could not be started");
        co_return applySync(mode, pid);
    }
    bool applySync(RuleMode mode, pid_t pid) override {
        runs.push_back({mode, pid});
        return !failing.contains(pid);
    }

    std::vector<PolicyRun> runs;
    std::set<pid_t> failing;
    // Runs for these throw instead of answering.
    std::set<pid_t> throwing;

private:
    Executor* executor_;
};

} // namespace qvn::testing
