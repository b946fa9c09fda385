#pragma once
// The core's name for the platform's whole-file atomic write, which the
// stand-ins share (see platform/AtomicFile.hpp).

#include "platform/AtomicFile.hpp"

namespace qvn {

using platform::FileSync;
using platform::writeFileAtomically;

} // namespace qvn
