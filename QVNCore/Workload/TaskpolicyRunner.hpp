#pragma once
// Puts one process into a rule's scheduling mode with the system's
// taskpolicy tool. False means not applied; the rules stores try again on
// their next pass.

#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Workload/RuleMode.hpp"

#include <sys/types.h>

namespace qvn {

class TaskpolicyRunning {
public:
    virtual ~TaskpolicyRunning() = default;
    // True when taskpolicy ran and exited with status 0. The caller's thread
    // is never blocked by the child.
    virtual Task<bool> apply(RuleMode mode, pid_t pid) = 0;
    // The same run, blocking the calling thread.
    virtual bool applySync(RuleMode mode, pid_t pid) = 0;
};

// Runs without a time limit: a run lasts as long as the tool does. Pids
// below 2, this program and its parent are never touched.
class TaskpolicyRunner final : public TaskpolicyRunning {
public:
    static constexpr const char* executable = "/usr/sbin/taskpolicy";

    // `executor` is where apply resumes its caller; it must outlive the runs.
    explicit TaskpolicyRunner(MainExecutor& executor) : executor_(&executor) {}

    Task<bool> apply(RuleMode mode, pid_t pid) override;
    bool applySync(RuleMode mode, pid_t pid) override;

private:
    static bool isGuarded(pid_t pid);
    static bool run(RuleMode mode, pid_t pid);

    MainExecutor* executor_;
};

} // namespace qvn
