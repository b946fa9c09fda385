#pragma once
// A real child process in a process group of its own, for tests that look
// at live processes. The test process adopts the group's orphans, so the
// destructor can kill the whole group and leave no process and no zombie.

#include "platform/Posix.hpp"
#include "support/ProcessWait.hpp"

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvn::testing {

class ChildGroup {
public:
    // `argv[0]` is the program's absolute path; without `environment` the
    // child inherits this process's variables, without `errorFile` its
    // standard error, and without `files` its limit of open files.
    explicit ChildGroup(std::vector<std::string> argv,
                        std::optional<std::vector<std::string>> environment = std::nullopt,
                        const std::optional<std::filesystem::path>& errorFile = std::nullopt,
                        const std::optional<rlimit>& files = std::nullopt);
    ~ChildGroup();
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;

    pid_t pid() const { return pid_; }

    // Reaps the leader and tells how it ended (nothing when it could not be
    // reaped); meant for programs that start no children.
    std::optional<platform::ExitStatus> waitForExit();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// waitUntil with a patience of ten seconds.
bool waitUntil(const std::function<bool()>& condition);

// The pid of a child that has just ended and been reaped: no process has it.
pid_t pidOfEndedProcess();

} // namespace qvn::testing
