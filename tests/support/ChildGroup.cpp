/*
 * Forks a program into a process group of its own and ends that group with the object's lifetime.
 * The constructor prepares argument and environment pointers before fork(), so the child only
 * makes system calls; waitForExit() reaps the leader early and thereby changes what the destructor
 * does.
 */
#include "support/ChildGroup.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

extern char** environ;

namespace qvn::testing {
namespace {

// The pointers lead into `texts`, which must stay alive and unchanged until execve; the closing
// null is how execve finds the end.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildGroup::ChildGroup(std::vector<std::string> argv, std::optional<std::vector<std::string>> environment,
                       const std::optional<std::filesystem::path>& errorFile, const std::optional<rlimit>& files) {
    // Orphaned grandchildren come to this process, where the destructor reaps them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<char*> arguments = pointersTo(argv);
    std::vector<char*> variables = environment ? pointersTo(*environment) : std::vector<char*>{};
    char** envp = environment ? variables.data() : environ;
    const platform::FileDescriptor errors(
        errorFile ? ::open(errorFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1);
    if (errorFile && !errors.isOpen()) throw std::runtime_error("cannot open " + errorFile->string());
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // Parent and child both set the group, so it exists whichever of them runs first.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        // The copy made by dup2 lacks close-on-exec, so it outlives execve while `errors` itself
        // does not.
        if (errors.isOpen()) ::dup2(errors.get(), STDERR_FILENO);
        if (files && ::setrlimit(RLIMIT_NOFILE, &*files) != 0) ::_exit(127);
        ::execve(arguments[0], arguments.data(), envp);
        ::_exit(127);
    }
    ::setpgid(pid_, pid_);
}

ChildGroup::~ChildGroup() {
    if (!reaped_) ::kill(-pid_, SIGKILL);
    while (platform::waitForExit(-pid_)) {
    }
}

std::optional<platform::ExitStatus> ChildGroup::waitForExit() {
    const std::optional<platform::ExitStatus> status = platform::waitForExit(pid_);
    // Stops the destructor's kill: once reaped, the leader's number may pass to another process.
    reaped_ = true;
    return status;
}

pid_t pidOfEndedProcess() {
    ChildGroup child({"/bin/true"});
    child.waitForExit();
    return child.pid();
}

bool waitUntil(const std::function<bool()>& condition) {
    return waitUntil(condition, std::chrono::seconds(10));
}

} // namespace qvn::testing
