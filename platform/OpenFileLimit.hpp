#pragma once
// The process's limit on open descriptors, and what its children get of it.

#include <sys/resource.h>

#include <cstddef>
#include <optional>

namespace qvn::platform {

// Raises the soft limit to the hard one, so that a long-running process
// meets the ceiling the system allows rather than the customary 1 024 of a
// login session's soft limit. The soft limit found is kept for the programs
// this process starts (childOpenFileLimit). Called once, before any other
// thread starts. False when the limit could not be read or set.
bool raiseOpenFileLimit();

// The limit a child gets back: the soft limit this process started with
// (within today's hard limit), since programs that use select() misbehave
// above descriptor 1 023. Nothing when this process never raised its own.
std::optional<rlimit> childOpenFileLimit();

// Today's soft limit; a test or an administrator may change it while the
// process runs.
rlim_t openFileLimit();

// The descriptors this process has open now; nothing when they cannot be
// listed (no descriptor is left to list them with).
std::optional<std::size_t> openDescriptorCount();

} // namespace qvn::platform
