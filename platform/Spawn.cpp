#include "platform/Spawn.hpp"

#include "platform/PathMapping.hpp"
#include "platform/PlatformRoot.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

// Everything the child needs, built before it starts: the child of a
// threaded parent may make only async-signal-safe calls.
struct ChildPlan {
    std::string path;
    std::vector<std::string> argumentTexts;
    std::vector<std::string> environmentTexts;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::array<int, 3> standardSources{};
    int errorFd = -1;
    int openMax = 1024;
};

std::string errorText(int error) {
    const char* description = ::strerrordesc_np(error);
    return description != nullptr ? description : "Unknown error " + std::to_string(error);
}

std::string launchError(const std::string& executable, int error) {
    return "Could not launch " + executable + ": " + errorText(error);
}

std::optional<fs::path> linkedSystemTool(const PathMapping& mapping, const fs::path& local) {
    std::error_code error;
    const fs::path target = fs::weakly_canonical(local, error);
    if (error || target == local) return std::nullopt;
    const PathRoute route = mapping.map(target.string()).route;
    if (route == PathRoute::refused || route == PathRoute::standIn) return target;
    return std::nullopt;
}

std::string localExecutable(const std::string& executable) {
    const PathMapping mapping = PathMapping::current();
    MappedPath mapped = mapping.map(executable);
    if (mapped.route == PathRoute::refused) throw SpawnError(mapped.refusal);
    // A link elsewhere, a stand-in's included, must not smuggle a live system
    // tool past the table; real tools are system tools by design.
    if (mapped.route != PathRoute::realTool) {
        if (auto tool = linkedSystemTool(mapping, mapped.local)) {
            throw SpawnError("Refused " + executable + ": it leads to the system tool " + tool->string());
        }
    }
    return mapped.local.string();
}

std::string variableName(std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); }

bool isSetByRequest(const SpawnRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.environment) {
        if (key == name) return true;
    }
    return false;
}

std::vector<std::string> childEnvironment(const SpawnRequest& request) {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string name = variableName(*entry);
        if (name.starts_with("SUDO_") || name == kPlatformRootVariable || isSetByRequest(request, name)) continue;
        result.emplace_back(*entry);
    }
    for (const auto& [key, value] : request.environment) {
        if (key != kPlatformRootVariable) result.push_back(key + "=" + value);
    }
    result.push_back(std::string(kPlatformRootVariable) + "=" + platformRoot().string());
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Chooses the parent descriptor behind each of the child's 0, 1 and 2; a
// closed one is replaced by /dev/null. Returns the /dev/null descriptor the
// caller must close, or -1.
int chooseStandardSources(const SpawnRequest& request, std::array<int, 3>& sources) {
    const std::array<int, 3> requested{request.stdinFd, request.stdoutFd, request.stderrFd};
    std::array<bool, 3> needsNull{};
    for (int fd = 0; fd < 3; ++fd) {
        sources[fd] = requested[fd] >= 0 ? requested[fd] : fd;
        needsNull[fd] = requested[fd] < 0 && !isOpen(fd);
    }
    if (!needsNull[0] && !needsNull[1] && !needsNull[2]) return -1;
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) throw SpawnError("Could not open /dev/null: " + errorText(errno));
    for (int fd = 0; fd < 3; ++fd) {
        if (needsNull[fd]) sources[fd] = devNull;
    }
    return devNull;
}

[[noreturn]] void failChild(int errorFd, int error) {
    [[maybe_unused]] ssize_t written = ::write(errorFd, &error, sizeof error);
    ::_exit(127);
}

void resetSignals() {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigemptyset(&defaultAction.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaultAction, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Moves every source above 2 first, so that placing one standard descriptor
// never overwrites the source of another.
void placeStandardDescriptors(const ChildPlan& plan) {
    std::array<int, 3> lifted{};
    for (int fd = 0; fd < 3; ++fd) {
        lifted[fd] = ::fcntl(plan.standardSources[fd], F_DUPFD_CLOEXEC, 3);
        if (lifted[fd] < 0) failChild(plan.errorFd, errno);
    }
    for (int fd = 0; fd < 3; ++fd) {
        if (::dup2(lifted[fd], fd) < 0) failChild(plan.errorFd, errno);
    }
}

void closeInheritedOnExec(const ChildPlan& plan) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < plan.openMax; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void runChild(const ChildPlan& plan) {
    resetSignals();
    placeStandardDescriptors(plan);
    closeInheritedOnExec(plan);
    ::execve(plan.path.c_str(), plan.argv.data(), plan.envp.data());
    failChild(plan.errorFd, errno);
}

// The child writes its errno here when exec fails; a successful exec closes
// the pipe, so end of file means the program runs.
std::optional<int> childLaunchError(int errorReadFd) {
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(errorReadFd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) return error;
    return std::nullopt;
}

void reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Enough for runChild, which calls only a few system call wrappers.
constexpr std::size_t kChildStackBytes = 64 * 1024;

int childEntry(void* plan) { runChild(*static_cast<const ChildPlan*>(plan)); }

// The child shares the parent's memory until it execs or exits, and the
// calling thread waits that long (CLONE_VM | CLONE_VFORK): unlike fork,
// nothing of a large, threaded parent's address space is copied. The child
// gets a stack of its own and a copy of the signal dispositions.
pid_t startChild(const ChildPlan& plan) {
    void* stack = ::mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                         -1, 0);
    if (stack == MAP_FAILED) return -1;
    // Blocked until the child has reset its dispositions, so no handler of
    // the parent ever runs in the child.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::clone(childEntry, static_cast<char*>(stack) + kChildStackBytes,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, const_cast<ChildPlan*>(&plan));
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stack, kChildStackBytes);
    errno = cloneError;
    return pid;
}

} // namespace

pid_t spawnProcess(const SpawnRequest& request) {
    ChildPlan plan;
    plan.path = localExecutable(request.executable);
    plan.argumentTexts.push_back(plan.path);
    plan.argumentTexts.insert(plan.argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    plan.environmentTexts = childEnvironment(request);
    plan.argv = pointersTo(plan.argumentTexts);
    plan.envp = pointersTo(plan.environmentTexts);
    if (const long openMax = ::sysconf(_SC_OPEN_MAX); openMax > 0) plan.openMax = static_cast<int>(openMax);

    const Pipe errorPipe = makePipe();
    int devNull = -1;
    try {
        devNull = chooseStandardSources(request, plan.standardSources);
    } catch (...) {
        ::close(errorPipe.readFd);
        ::close(errorPipe.writeFd);
        throw;
    }
    plan.errorFd = errorPipe.writeFd;

    const pid_t pid = startChild(plan);
    const int startError = errno;
    ::close(errorPipe.writeFd);
    if (devNull >= 0) ::close(devNull);
    if (pid < 0) {
        ::close(errorPipe.readFd);
        throw SpawnError(launchError(request.executable, startError));
    }
    const std::optional<int> execError = childLaunchError(errorPipe.readFd);
    ::close(errorPipe.readFd);
    if (execError) {
        reap(pid);
        throw SpawnError(launchError(request.executable, *execError));
    }
    return pid;
}

Pipe makePipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw SpawnError("Could not create a pipe: " + errorText(errno));
    for (int& fd : fds) {
        if (fd > 2) continue;
        const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        const int error = errno;
        ::close(fd);
        fd = lifted;
        if (lifted < 0) {
            for (int other : fds) {
                if (other >= 0) ::close(other);
            }
            throw SpawnError("Could not create a pipe: " + errorText(error));
        }
    }
    return {fds[0], fds[1]};
}

} // namespace qvn::platform
