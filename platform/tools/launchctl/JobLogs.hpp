#pragma once
// Where a job's output goes. Log paths usually sit in a folder every
// account may write (/tmp), so what is found there is used only when it is
// a regular file of this account: a FIFO planted there must not block the
// bootstrap, nor a file of another account receive the job's output.

#include "LaunchJob.hpp"

#include <optional>
#include <ostream>
#include <string>

namespace qvn::launchctl {

// A descriptor for the job's output at `path`: the log file, opened for
// appending without following a link or blocking and created when missing,
// or /dev/null when there is no path or it cannot be used. `refusal`, when
// given, receives why a path was not used.
int openJobLog(const std::optional<std::string>& path, std::string* refusal = nullptr);

// Drops each log path of `job` that cannot be used, writing one line to
// `log` saying why, so the job runs with that output discarded.
void discardUnusableLogs(LaunchJob& job, std::ostream& log);

} // namespace qvn::launchctl
