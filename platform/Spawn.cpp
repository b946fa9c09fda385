#include "platform/Spawn.hpp"

#include "platform/PathMapping.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/Posix.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Closes what it holds when it goes away.
struct Descriptors {
    std::vector<int> fds;
    Descriptors() = default;
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;
    ~Descriptors() {
        for (int fd : fds) ::close(fd);
    }
};

// The descriptors behind the child's 0, 1 and 2, each a fresh close-on-exec
// copy above 2, so that placing one standard descriptor never overwrites the
// source of another and the placed ones lose close-on-exec. A closed standard
// descriptor that the request does not replace reads as /dev/null.
std::array<int, 3> liftStandardSources(const SpawnRequest& request, Descriptors& held) {
    const std::array<int, 3> requested{request.stdinFd, request.stdoutFd, request.stderrFd};
    std::array<int, 3> lifted{};
    int devNull = -1;
    for (int fd = 0; fd < 3; ++fd) {
        int source = requested[fd] >= 0 ? requested[fd] : fd;
        if (requested[fd] < 0 && !isOpen(fd)) {
            if (devNull < 0) devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            if (devNull < 0) throw SpawnError("Could not open /dev/null: " + errorText(errno));
            held.fds.push_back(devNull);
            source = devNull;
        }
        lifted[fd] = ::fcntl(source, F_DUPFD_CLOEXEC, 3);
        if (lifted[fd] < 0) throw SpawnError("Could not pass a standard descriptor: " + errorText(errno));
        held.fds.push_back(lifted[fd]);
    }
    return lifted;
}

class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSettings() {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // Every signal at its default disposition and none blocked; standard
    // descriptors placed; nothing else inherited. Answers an error number.
    int prepare(const std::array<int, 3>& standardSources) {
        // sigfillset leaves out the two signals the C library keeps for
        // itself, and the child would then start with them ignored.
        sigset_t all;
        std::memset(&all, 0xff, sizeof all);
        sigset_t none;
        ::sigemptyset(&none);
        int error = ::posix_spawnattr_setsigdefault(&attributes_, &all);
        if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes_, &none);
        if (error == 0) error = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        for (int fd = 0; fd < 3 && error == 0; ++fd) {
            error = ::posix_spawn_file_actions_adddup2(&actions_, standardSources[fd], fd);
        }
        if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        return error;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

} // namespace

// posix_spawn starts the child without copying the parent's page tables (a
// threaded, busy parent forks slowly) and reports a failed exec as its result.
pid_t spawnProcess(const SpawnRequest& request) {
    const ProgramCall call(request);

    Descriptors held;
    SpawnSettings settings;
    int error = settings.prepare(liftStandardSources(request, held));
    pid_t pid = -1;
    if (error == 0) {
        error = ::posix_spawn(&pid, call.path.c_str(), settings.actions(), settings.attributes(), call.argv.data(),
                              call.envp.data());
    }
    if (error != 0) throw SpawnError(launchError(request.executable, error));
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
