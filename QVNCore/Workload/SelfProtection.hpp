#pragma once
// The processes that must never be stopped or killed: this program and the
// chain of processes that launched it. Stopping a parent (a terminal, a
// shell, the launcher) could freeze this program along with it.

#include "QVNCore/Workload/ProcessListing.hpp"

#include <set>
#include <sys/types.h>

namespace qvn::SelfProtection {

// How far up the chain the walk goes.
inline constexpr int maxAncestors = 24;

// This process's pid and its ancestors, up to `maxAncestors`, never launchd
// or the kernel. The walk ends early at an unreadable parent or one already
// found, so a listing whose chain loops cannot hold it.
std::set<pid_t> pids(const ProcessListing& listing);

} // namespace qvn::SelfProtection
