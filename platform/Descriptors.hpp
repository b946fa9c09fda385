#pragma once
// Small helpers over raw file descriptors.

#include <string>

namespace qvn::platform {

// Everything readable from `fd` until end of file; a read error ends it
// early with what came so far. Interrupted reads are retried.
std::string readToEnd(int fd);

} // namespace qvn::platform
