/*
 * Runs one job under a detached process and tells the launching process when it is up.
 * startSupervisor forks twice; the grandchild drops inherited descriptors, blocks its signals,
 * records itself, starts the job if asked to, and only then writes one byte to the ready pipe.
 * From there a single loop waits for signals and does the reaping, restarting and stopping, so the
 * job's state is never touched from a signal handler. The grandchild leaves through _exit, so it
 * does not return into the launcher's code.
 */
#include "Supervisor.hpp"

#include "JobLogs.hpp"

#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace qvn::launchctl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStopPatience = std::chrono::seconds(5);
constexpr auto kStopPoll = std::chrono::milliseconds(20);
// Cast to the clock's own duration because std::clamp in untilRestart needs its arguments to be of
// one type.
constexpr auto kLookAround = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1));
constexpr int kConfigurationError = 78; // what launchd reports for a job that cannot start

// Both descriptors must be 3 or above. Keeping 5 and 7 closes 3 to 4, then 6, then 8 upwards; when
// one of them is 3, the first range is reversed, and the call fails and closes nothing.
void closeAllBut(int keepA, int keepB) {
    const int low = std::min(keepA, keepB);
    const int high = std::max(keepA, keepB);
    ::close_range(3, static_cast<unsigned>(low - 1), 0);
    if (high > low + 1) ::close_range(static_cast<unsigned>(low + 1), static_cast<unsigned>(high - 1), 0);
    ::close_range(static_cast<unsigned>(high + 1), ~0U, 0);
}

void detachStreams() {
    const int devNull = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(devNull, fd);
    // If a standard stream was closed on entry, open may have returned 0, 1 or 2, which must stay
    // open.
    if (devNull > 2) ::close(devNull);
}

// supervise blocks this set and run waits for it. The two must match: an unblocked signal would
// take its default action instead of staying pending for sigtimedwait.
sigset_t handledSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::sigaddset(&set, signal);
    return set;
}

class Supervision {
public:
    Supervision(ServiceTarget service, LaunchJob job, const ServiceLock& lock)
        : service_(std::move(service)), job_(std::move(job)), lock_(lock) {}

    void startJob() {
        restartAt_.reset();
        // Taken before the spawn, so that a start that fails is throttled like one that succeeds.
        lastStart_ = Clock::now();
        const int input = openJobLog(std::nullopt);
        const int output = openJobLog(job_.standardOutPath);
        const int error = openJobLog(job_.standardErrorPath);
        platform::SpawnRequest request{
            job_.programArguments.front(), {job_.programArguments.begin() + 1, job_.programArguments.end()}, {}};
        request.stdinFd = input;
        request.stdoutFd = output;
        request.stderrFd = error;
        try {
            // A job that exits at once is not missed: SIGCHLD is blocked and reaping happens only
            // in run, after jobPid_ is set.
            jobPid_ = platform::spawnProcess(request);
            changeServiceEntry(service_, [&](nlohmann::json& entry) { entry["pid"] = jobPid_; });
        } catch (const platform::SpawnError&) {
            // A failed spawn counts as an exit, so a job kept alive is tried again after its
            // throttle interval.
            jobEnded(kConfigurationError);
        }
        // These are the supervisor's own copies; left open, they would add up by three with each
        // restart.
        for (const int fd : {input, output, error}) ::close(fd);
    }

    [[noreturn]] void run() {
        const sigset_t signals = handledSignals();
        for (;;) {
            siginfo_t info{};
            const timespec wait = untilRestart();
            const int signal = ::sigtimedwait(&signals, &info, &wait);
            // With the root gone nobody can boot this service out any more.
            if (!lock_.stillInPlace()) stop();
            if (signal == SIGCHLD) {
                reapChildren();
            } else if (signal > 0) {
                stop();
            } else if (restartAt_ && Clock::now() >= *restartAt_) {
                startJob();
            }
        }
    }

private:
    void jobEnded(int status) {
        jobPid_ = -1;
        changeServiceEntry(service_, [&](nlohmann::json& entry) {
            entry.erase("pid");
            entry["lastExitStatus"] = status;
        });
        if (job_.keepAlive) {
            // With a throttle of 10, a job started at second 100 that ends at 103 restarts at 110,
            // while one that ends at 150 restarts at once.
            restartAt_ = std::max(Clock::now(), lastStart_ + std::chrono::seconds(job_.throttleSeconds));
        }
    }

    void reapChildren() {
        int status = 0;
        pid_t pid = 0;
        // Several exits can merge into one pending SIGCHLD, so this collects until no ended child
        // is left. Death by signal 9 is recorded as 137.
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (pid == jobPid_) jobEnded(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
    }

    // At most a second, so a vanished root is noticed soon.
    timespec untilRestart() const {
        Clock::duration left = kLookAround;
        // An overdue restart gives a zero wait, and one 5 seconds away gives 1 second, after which
        // run looks again.
        if (restartAt_) left = std::clamp(*restartAt_ - Clock::now(), Clock::duration::zero(), left);
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        return {static_cast<time_t>(nanos / 1'000'000'000), static_cast<long>(nanos % 1'000'000'000)};
    }

    [[noreturn]] void stop() {
        if (jobPid_ > 0) {
            ::kill(jobPid_, SIGTERM);
            const auto deadline = Clock::now() + kStopPatience;
            pid_t reaped = 0;
            // Zero means the job is still running; its pid cannot be reused until it is reaped
            // here.
            while ((reaped = ::waitpid(jobPid_, nullptr, WNOHANG)) == 0 && Clock::now() < deadline) {
                std::this_thread::sleep_for(kStopPoll);
            }
            // Once reaped, the number may already belong to another process.
            if (reaped == 0 && ::kill(jobPid_, SIGKILL) == 0) ::waitpid(jobPid_, nullptr, 0);
        }
        // Writing the state of a vanished root would lay it out again.
        if (lock_.stillInPlace()) forgetService(service_);
        ::_exit(0);
    }

    ServiceTarget service_;
    LaunchJob job_;
    pid_t jobPid_ = -1;
    Clock::time_point lastStart_{};
    std::optional<Clock::time_point> restartAt_;
    const ServiceLock& lock_;
};

[[noreturn]] void supervise(const ServiceTarget& service, const LaunchJob& job, const std::filesystem::path& definition,
                            const ServiceLock& lock, int readyFd) {
    try {
        detachStreams();
        closeAllBut(lock.fd(), readyFd);
        const sigset_t signals = handledSignals();
        ::sigprocmask(SIG_BLOCK, &signals, nullptr);
        // Replaces the whole entry, dropping any pid or exit status of an earlier load, so it must
        // come before startJob adds the new pid.
        changeServiceEntry(service, [&](nlohmann::json& entry) {
            entry = {{"supervisor", ::getpid()}, {"path", definition.string()}, {"program", job.programArguments}};
        });
        Supervision supervision(service, job, lock);
        if (job.runAtLoad || job.keepAlive) supervision.startJob();
        const char ready = 1;
        if (::write(readyFd, &ready, 1) != 1) ::_exit(1);
        ::close(readyFd);
        supervision.run();
    } catch (...) {
        ::_exit(1);
    }
}

} // namespace

bool startSupervisor(const ServiceTarget& service, const LaunchJob& job, const std::filesystem::path& definition,
                     const ServiceLock& lock) {
    const platform::Pipe ready = platform::makePipe();
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(ready.readFd);
        ::setsid();
        // The middle process exits at once, which leaves the supervisor to be adopted and, not
        // being a session leader, unable to gain a controlling terminal.
        const pid_t second = ::fork();
        if (second != 0) ::_exit(second < 0 ? 1 : 0);
        supervise(service, job, definition, lock, ready.writeFd);
    }
    ::close(ready.writeFd);
    if (first > 0) platform::waitForExit(first);
    char byte = 0;
    // With the write end closed on this side, a supervisor that dies before reporting gives end of
    // file, hence 0 bytes, instead of a read that never returns.
    const ssize_t got = platform::retryAfterSignal([&] { return ::read(ready.readFd, &byte, 1); });
    ::close(ready.readFd);
    return first > 0 && got == 1;
}

} // namespace qvn::launchctl
