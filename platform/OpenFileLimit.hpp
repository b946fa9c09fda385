#pragma once
// The process's limit on open descriptors.

namespace qvn::platform {

// Raises the soft limit to the hard one, so that a long-running process
// meets the ceiling the system allows rather than the customary 1 024 of a
// login session's soft limit. False when the limit could not be read or set.
bool raiseOpenFileLimit();

} // namespace qvn::platform
