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
bool waitUntilGone(pid_t pid, std::chrono::milliseconds limit);

// Polls `condition` until it holds or `limit` passes; its last answer.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The pid a process wrote into `file` (a whole line), once it is there.
std::optional<pid_t> waitForPidFile(const std::filesystem::path& file, std::chrono::milliseconds limit);

} // namespace qvn::testing
