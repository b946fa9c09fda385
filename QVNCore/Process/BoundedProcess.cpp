#include "QVNCore/Process/BoundedProcess.hpp"

#include "QVNCore/Support/Text.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Libproc.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace qvn {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a child that was sent SIGKILL is waited for before it is left to
// be reaped in the background.
constexpr auto kKillPatience = std::chrono::seconds(1);
// After the child has ended, a descendant may still hold the pipes open;
// reading stops once they stay quiet this long.
constexpr auto kQuietAfterExit = milliseconds(100);
// Ends that no pidfd announces (the child's without one, its descendants')
// are noticed by polling this often.
constexpr auto kExitPollSlice = milliseconds(10);
// A quick child's output fits in its pipes: for this long only its end is
// waited for and the pipes are read after it, which wakes the caller once
// rather than for the bytes, for the pipes' close and for the end. A child
// still running then may be held up by a full pipe, so from then on the
// pipes are drained as they fill.
constexpr auto kEndOnlyWait = milliseconds(50);
// Keeps the deadline arithmetic finite for absurd limits (about 31 years).
constexpr double kLongestLimitMilliseconds = 1e12;

std::string describe(BoundedProcessError::Kind kind, double limitSeconds, const std::string& message) {
    if (kind == BoundedProcessError::Kind::failed) return message.empty() ? "Command failed." : message;
    std::array<char, 64> digits{};
    const bool fitsWholeNumber = std::isfinite(limitSeconds) && std::fabs(limitSeconds) < 9.0e18;
    const auto written = fitsWholeNumber
                             ? std::to_chars(digits.begin(), digits.end(), static_cast<std::int64_t>(limitSeconds))
                             : std::to_chars(digits.begin(), digits.end(), limitSeconds);
    return "Command timed out after " + std::string(digits.data(), written.ptr) + " s.";
}

using platform::FileDescriptor;

Clock::time_point deadlineAfter(double seconds) {
    const double limit = std::min(seconds * 1000.0, kLongestLimitMilliseconds);
    const auto count = limit > 0 ? static_cast<std::int64_t>(limit) : 0;
    return Clock::now() + milliseconds(count);
}

int pollMilliseconds(Clock::duration wait) {
    const auto rounded = std::chrono::ceil<milliseconds>(wait).count();
    return static_cast<int>(std::clamp<std::int64_t>(rounded, 0, 60'000));
}

// Reads what the pipe holds now; false once the writers are gone. The buffer
// is left uninitialised: only what read() filled is ever looked at.
bool readAvailable(int fd, std::string& sink) {
    std::array<char, 65536> buffer;
    while (true) {
        const ssize_t got = platform::retryAfterSignal([&] { return ::read(fd, buffer.data(), buffer.size()); });
        if (got > 0) {
            sink.append(buffer.data(), static_cast<std::size_t>(got));
        } else {
            return got < 0 && errno == EAGAIN;
        }
    }
}

// A child that outlives even SIGKILL (stuck in the kernel) is reaped when it
// finally ends, without holding up the caller.
void reapLater(pid_t pid) {
    std::thread([pid] { platform::waitForExit(pid); }).detach();
}

// Readable once the child has ended, so the wait wakes at once; -1 where the
// kernel offers none.
int openPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int sendThroughPidFd(int pidFd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0U));
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// One running child and the read ends of its two output pipes. Both pipes are
// drained while the child runs, so a child that writes more than a pipe holds
// never blocks on it.
class ChildWatch {
public:
    ChildWatch(pid_t pid, FileDescriptor stdoutRead, FileDescriptor stderrRead)
        : pid_(pid), exitFd_(openPidFd(pid)), outputs_{{{std::move(stdoutRead), {}}, {std::move(stderrRead), {}}}},
          endOnlyUntil_(Clock::now() + kEndOnlyWait) {
        for (const Output& output : outputs_) setNonBlocking(output.fd.get());
    }

    pid_t pid() const { return pid_; }
    bool ended() const { return ended_; }
    // Nothing when the child was reaped elsewhere.
    std::optional<platform::ExitStatus> exitStatus() const { return exitStatus_; }
    const std::string& stdoutBytes() const { return outputs_[0].bytes; }
    const std::string& stderrBytes() const { return outputs_[1].bytes; }

    // True once the child has ended and been reaped; false when `until`
    // passed first.
    bool waitForExit(Clock::time_point until) {
        while (!reapIfEnded()) {
            const auto now = Clock::now();
            if (now >= until) return false;
            if (exitFd_.get() < 0) {
                pollOnce(std::min<Clock::duration>(until - now, kExitPollSlice));
            } else if (now < endOnlyUntil_) {
                awaitEnd(std::min(until, endOnlyUntil_) - now);
            } else {
                pollOnce(until - now);
            }
        }
        return true;
    }

    // Through the pidfd where there is one, which names this very process
    // even if its pid were reused; nothing once the child has ended.
    void signal(int signal) const {
        if (ended_) return;
        if (exitFd_.get() >= 0) {
            sendThroughPidFd(exitFd_.get(), signal);
        } else {
            ::kill(pid_, signal);
        }
    }

    // Reads what the child left in the pipes. Descendants that inherited them
    // could keep them open for ever, so reading ends once they stay quiet for
    // a moment, and at `until` at the latest.
    void drain(Clock::time_point until) {
        auto quietUntil = Clock::now() + kQuietAfterExit;
        while (outputs_[0].isOpen() || outputs_[1].isOpen()) {
            const auto now = Clock::now();
            const auto stop = std::min(until, quietUntil);
            if (now >= stop) return;
            if (pollOnce(stop - now)) quietUntil = Clock::now() + kQuietAfterExit;
        }
    }

private:
    struct Output {
        FileDescriptor fd;
        std::string bytes;
        bool isOpen() const { return fd.get() >= 0; }
    };

    bool reapIfEnded() {
        if (ended()) return true;
        // ECHILD: an ignored SIGCHLD (which survives exec) had the kernel
        // reap the child, or another waiter did; either way it has ended, and
        // its pid may already belong to someone else.
        exitStatus_ = platform::exitIfEnded(pid_);
        if (!exitStatus_ && errno != ECHILD) return false;
        ended_ = true;
        exitFd_.close();
        return true;
    }

    void awaitEnd(Clock::duration wait) const {
        pollfd watched{exitFd_.get(), POLLIN, 0};
        ::poll(&watched, 1, pollMilliseconds(wait));
    }

    // Waits up to `wait` for output or the child's end; true when it read
    // something.
    bool pollOnce(Clock::duration wait) {
        std::array<pollfd, 3> watched{{
            {outputs_[0].fd.get(), POLLIN, 0},
            {outputs_[1].fd.get(), POLLIN, 0},
            {exitFd_.get(), POLLIN, 0},
        }};
        if (::poll(watched.data(), watched.size(), pollMilliseconds(wait)) <= 0) return false;
        bool readSomething = false;
        for (std::size_t index = 0; index < outputs_.size(); ++index) {
            if (watched[index].revents == 0) continue;
            Output& output = outputs_[index];
            const std::size_t before = output.bytes.size();
            if (!readAvailable(output.fd.get(), output.bytes)) output.fd.close();
            readSomething = readSomething || output.bytes.size() > before;
        }
        return readSomething;
    }

    pid_t pid_;
    FileDescriptor exitFd_;
    std::array<Output, 2> outputs_;
    Clock::time_point endOnlyUntil_;
    bool ended_ = false;
    std::optional<platform::ExitStatus> exitStatus_;
};

// Starts the child with its two outputs on fresh pipes; the write ends close
// here, so end of file means every writer is gone. Throws SpawnError.
std::unique_ptr<ChildWatch> start(const std::string& executable, const std::vector<std::string>& arguments) {
    const platform::Pipe stdoutPipe = platform::makePipe();
    FileDescriptor stdoutRead(stdoutPipe.readFd);
    const FileDescriptor stdoutWrite(stdoutPipe.writeFd);
    const platform::Pipe stderrPipe = platform::makePipe();
    FileDescriptor stderrRead(stderrPipe.readFd);
    const FileDescriptor stderrWrite(stderrPipe.writeFd);
    platform::SpawnRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.stdoutFd = stdoutPipe.writeFd;
    request.stderrFd = stderrPipe.writeFd;
    const pid_t pid = platform::spawnProcess(request);
    return std::make_unique<ChildWatch>(pid, std::move(stdoutRead), std::move(stderrRead));
}

// A descendant as first seen, with its start time: a process that ends lets
// its pid go to another, so a later signal goes only where both still match.
struct TreeMember {
    pid_t pid = 0;
    std::uint64_t startSeconds = 0;
    std::uint64_t startMicroseconds = 0;
    bool operator==(const TreeMember&) const = default;
};

std::optional<TreeMember> memberNow(pid_t pid) {
    platform::BsdInfo info{};
    if (platform::proc_pidinfo(pid, platform::PROC_PIDTBSDINFO, 0, &info, sizeof info) != sizeof info) {
        return std::nullopt;
    }
    return TreeMember{pid, info.pbi_start_tvsec, info.pbi_start_tvusec};
}

bool isSameProcess(const TreeMember& member) { return memberNow(member.pid) == member; }

bool isRunning(const TreeMember& member) {
    platform::BsdShortInfo info{};
    const bool listed =
        platform::proc_pidinfo(member.pid, platform::PROC_PIDT_SHORTBSDINFO, 0, &info, sizeof info) == sizeof info;
    return listed && info.pbsi_status != platform::kRunStateZombie && isSameProcess(member);
}

// Must run while the child does: once it has ended, its descendants belong to
// init and no longer show up as its tree.
std::vector<TreeMember> scanDescendants(const ChildWatch& watch) {
    std::vector<TreeMember> members;
    if (watch.ended()) return members;
    const pid_t self = ::getpid();
    for (pid_t pid : LibprocProcessTree().descendants(watch.pid())) {
        if (pid <= 1 || pid == self || pid == watch.pid()) continue;
        if (auto member = memberNow(pid)) members.push_back(*member);
    }
    return members;
}

void signalSameProcesses(const std::vector<TreeMember>& members, int signal) {
    for (const TreeMember& member : members) {
        if (isSameProcess(member)) ::kill(member.pid, signal);
    }
}

void waitUntilGone(const std::vector<TreeMember>& members, Clock::time_point until) {
    while (Clock::now() < until && std::any_of(members.begin(), members.end(), isRunning)) {
        std::this_thread::sleep_for(kExitPollSlice);
    }
}

// Descendants get SIGKILL after the grace even when the child itself ended
// on SIGTERM: one that ignores it would otherwise be left behind.
[[noreturn]] void endTimedOut(ChildWatch& watch, double timeoutSeconds, milliseconds signalGrace) {
    std::vector<TreeMember> tree = scanDescendants(watch);
    signalSameProcesses(tree, SIGTERM);
    watch.signal(SIGTERM);
    const auto graceEnd = Clock::now() + signalGrace;
    const bool childEnded = watch.waitForExit(graceEnd);
    const std::vector<TreeMember> bornSince = scanDescendants(watch);
    tree.insert(tree.end(), bornSince.begin(), bornSince.end());
    waitUntilGone(tree, graceEnd);
    signalSameProcesses(tree, SIGKILL);
    if (!childEnded) {
        watch.signal(SIGKILL);
        if (!watch.waitForExit(Clock::now() + kKillPatience)) reapLater(watch.pid());
    }
    throw BoundedProcessError::timedOut(timeoutSeconds);
}

BoundedProcessResult finish(const ChildWatch& watch) {
    const auto ended = watch.exitStatus();
    if (!ended) throw BoundedProcessError::failed(-1, "Command ended but its status could not be read.");
    // A child ended by a signal reports the signal's number.
    const std::int32_t status = ended->exited ? ended->code : ended->signal;
    std::string stderrText = trimWhitespaceAndNewlines(decodeUtf8Lossy(watch.stderrBytes()));
    if (status != 0) throw BoundedProcessError::failed(status, std::move(stderrText));
    return {0, decodeUtf8Lossy(watch.stdoutBytes()), std::move(stderrText)};
}

} // namespace

BoundedProcessError::BoundedProcessError(Kind kind, double limitSeconds, std::int32_t status, std::string message)
    : std::runtime_error(describe(kind, limitSeconds, message)),
      kind_(kind),
      limitSeconds_(limitSeconds),
      status_(status),
      message_(std::move(message)) {}

BoundedProcessError BoundedProcessError::timedOut(double limitSeconds) {
    return BoundedProcessError(Kind::timedOut, limitSeconds, 0, {});
}

BoundedProcessError BoundedProcessError::failed(std::int32_t status, std::string message) {
    return BoundedProcessError(Kind::failed, 0, status, std::move(message));
}

bool BoundedProcessError::operator==(const BoundedProcessError& other) const {
    return kind_ == other.kind_ && limitSeconds_ == other.limitSeconds_ && status_ == other.status_ &&
           message_ == other.message_;
}

BoundedProcessResult BoundedProcess::run(const std::string& executable, const std::vector<std::string>& arguments,
                                         double timeoutSeconds, milliseconds signalGrace) {
    std::unique_ptr<ChildWatch> watch;
    try {
        watch = start(executable, arguments);
    } catch (const platform::SpawnError& error) {
        throw BoundedProcessError::failed(-1, error.what());
    }
    const auto deadline = deadlineAfter(timeoutSeconds);
    if (!watch->waitForExit(deadline)) endTimedOut(*watch, timeoutSeconds, signalGrace);
    watch->drain(std::max(deadline, Clock::now() + kQuietAfterExit));
    return finish(*watch);
}

} // namespace qvn
