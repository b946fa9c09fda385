#pragma once
// How the app's process ends. A normal end (returning from main) runs the
// static destructors, so no worker thread may still be running then: the
// shared pool is stopped first, bounded, and a process whose job is still
// blocked after that ends at once instead, without them.

#include "QVNCore/Async/WorkerPool.hpp"

#include <chrono>

namespace qvn {

// Ends the process on the spot with `status`, its standard streams flushed
// first; no exit handler or static destructor runs.
[[noreturn]] void endAtOnce(int status);

// What main returns once everything the app made is gone: `status`, after
// `pool` has stopped (its queued jobs dropped, its jobs in hand waited for
// at most `patience`). When a job is still running then, the process ends
// at once with `status` instead.
int statusAfterStopping(WorkerPool& pool, int status, std::chrono::milliseconds patience);

} // namespace qvn
