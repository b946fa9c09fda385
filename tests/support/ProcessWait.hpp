#pragma once
// Bounded waits on real processes and files for tests. A zombie counts as
// gone: it runs nothing, and its parent may not be the test to reap it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace qvn::testing {

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z', ...), or nothing
// when no such process exists.
std::optional<char> processState(pid_t pid);

bool isGone(pid_t pid);

// Sends SIGSTOP and waits until every thread of the process has stopped, as
// the signal takes hold only once each thread runs again; whether they all
// did within `limit`.
bool stopProcess(pid_t pid, std::chrono::milliseconds limit);
bool waitUntilGone(pid_t pid, std::chrono::milliseconds limit);

// Polls `condition` until it holds or `limit` passes; its last answer.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// A bound on a real wait that only a hung test reaches, however busy the
// machine.
inline constexpr std::chrono::seconds kHangLimit{60};
// The same, for the time-outs given in seconds (the helper client's).
inline constexpr double kHangLimitSeconds = std::chrono::duration<double>(kHangLimit).count();

// Calls `step` (which waits a little for real and moves a virtual clock
// on) until `done` holds or `limit` of real time has passed; `done`'s last
// answer. The bound is in real time, not in steps: on a busy machine a step
// may pass without the work it waited for.
bool stepUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit = kHangLimit);

// The pid a process wrote into `file` (a whole line), once it is there.
std::optional<pid_t> waitForPidFile(const std::filesystem::path& file, std::chrono::milliseconds limit);

} // namespace qvn::testing
