#include "platform/Spawn.hpp"

#include "platform/OpenFileLimit.hpp"
#include "platform/PathMapping.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/Posix.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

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

std::vector<std::string> argumentsOf(const std::string& path, const SpawnRequest& request) {
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), request.arguments.begin(), request.arguments.end());
    return texts;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// What an exec of the request takes: the mapped path, and the argument and
// environment vectors pointing into texts held here.
struct ProgramCall {
    explicit ProgramCall(const SpawnRequest& request)
        : path(localExecutable(request.executable)), argumentTexts(argumentsOf(path, request)),
          environmentTexts(childEnvironment(request)), argv(pointersTo(argumentTexts)),
          envp(pointersTo(environmentTexts)) {}
    ProgramCall(const ProgramCall&) = delete;
    ProgramCall& operator=(const ProgramCall&) = delete;

    const std::string path;
    std::vector<std::string> argumentTexts;
    std::vector<std::string> environmentTexts;
    const std::vector<char*> argv;
    const std::vector<char*> envp;
};

// What the child does between clone and exec, all of it async-signal-safe:
// it shares this process's memory until the exec, so it writes nothing but
// `error`.
struct ChildStart {
    const char* path;
    char* const* argv;
    char* const* envp;
    std::array<int, 3> requested; // -1: this process's own
    std::optional<rlimit> files;
    int error = 0;
};

[[noreturn]] void failChild(ChildStart& start) {
    start.error = errno;
    ::_exit(127);
}

// Closes every descriptor above 2 but the requested ones, so that the
// child has room to place its three even when this process's table is full.
[[gnu::no_sanitize_address]] void keepOnlyRequested(std::array<int, 3> kept) {
    if (kept[0] > kept[1]) std::swap(kept[0], kept[1]);
    if (kept[1] > kept[2]) std::swap(kept[1], kept[2]);
    if (kept[0] > kept[1]) std::swap(kept[0], kept[1]);
    unsigned from = 3;
    for (int fd : kept) {
        if (fd < static_cast<int>(from)) continue;
        if (fd > static_cast<int>(from)) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
}

// A copy above 2 of what becomes the child's standard descriptor `fd`, so
// that placing one never overwrites the source of another. A closed standard
// descriptor that the request does not replace reads as /dev/null.
[[gnu::no_sanitize_address]] int liftedSource(const ChildStart& start, int fd) {
    const int source = start.requested[fd] >= 0 ? start.requested[fd] : fd;
    const int lifted = ::fcntl(source, F_DUPFD, 3);
    if (lifted >= 0 || start.requested[fd] >= 0 || errno != EBADF) return lifted;
    // Lands on the lowest free number, at most fd, which is placed anyway.
    const int devNull = ::open("/dev/null", O_RDWR);
    return devNull < 3 && devNull >= 0 ? ::fcntl(devNull, F_DUPFD, 3) : devNull;
}

// The standard descriptors placed and nothing else kept. The child has a
// table of its own, so none of this costs this process a descriptor.
[[gnu::no_sanitize_address]] bool placeStandardDescriptors(const ChildStart& start) {
    keepOnlyRequested(start.requested);
    std::array<int, 3> lifted{};
    for (int fd = 0; fd < 3; ++fd) {
        lifted[fd] = liftedSource(start, fd);
        if (lifted[fd] < 0) return false;
    }
    for (int fd = 0; fd < 3; ++fd) {
        if (::dup2(lifted[fd], fd) != fd) return false;
    }
    ::close_range(3, ~0U, 0);
    return true;
}

// Every signal at its default disposition and none blocked; the standard
// descriptors placed and nothing else inherited; the soft limit of open
// files the parent started with.
[[gnu::no_sanitize_address]] int startChild(void* data) {
    ChildStart& start = *static_cast<ChildStart*>(data);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    // SIGKILL, SIGSTOP and the C library's own two refuse; exec resets those
    // with a handler anyway.
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
    if (!placeStandardDescriptors(start)) failChild(start);
    if (start.files && ::setrlimit(RLIMIT_NOFILE, &*start.files) != 0) failChild(start);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start.path, start.argv, start.envp);
    failChild(start);
}

// The child's own stack while it shares this process's memory.
class ChildStack {
public:
    ChildStack()
        : base_(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0)) {
        if (base_ == MAP_FAILED) throw SpawnError("Could not map a stack for a child: " + errorText(errno));
    }
    ~ChildStack() { ::munmap(base_, kSize); }
    ChildStack(const ChildStack&) = delete;
    ChildStack& operator=(const ChildStack&) = delete;

    // Stacks grow down on every machine this runs on.
    void* top() const { return static_cast<char*>(base_) + kSize; }

private:
    static constexpr std::size_t kSize = 64 * 1024;
    void* base_;
};

// Every signal blocked in this thread while the child, which starts with
// this thread's mask and shares its memory, may not yet have reset the
// handlers that would otherwise run in it.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t saved_;
};

} // namespace

// Started as posix_spawn starts a child, without copying this process's
// page tables (a threaded, busy parent forks slowly): clone shares the memory
// and returns once the child has run exec or failed. posix_spawn itself has
// no way to hand the child another limit of open files.
pid_t spawnProcess(const SpawnRequest& request) {
    const ProgramCall call(request);

    ChildStart start{call.path.c_str(), call.argv.data(), call.envp.data(),
                     {request.stdinFd, request.stdoutFd, request.stderrFd}, childOpenFileLimit()};
    const ChildStack stack;
    pid_t pid = -1;
    int cloneError = 0;
    {
        const AllSignalsBlocked blocked;
        pid = ::clone(startChild, stack.top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
        cloneError = errno;
    }
    if (pid < 0) throw SpawnError(launchError(request.executable, cloneError));
    if (start.error != 0) {
        retryAfterSignal([&] { return ::waitpid(pid, nullptr, 0); });
        throw SpawnError(launchError(request.executable, start.error));
    }
    return pid;
}

void replaceProcess(const SpawnRequest& request) {
    const ProgramCall call(request);
    sigset_t blocked;
    sigset_t none;
    ::sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, &blocked);
    // Held back, not closed: a failed exec leaves this process whole.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(call.path.c_str(), call.argv.data(), call.envp.data());
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
    throw SpawnError(launchError(request.executable, error));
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
