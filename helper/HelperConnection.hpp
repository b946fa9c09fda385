#pragma once
// The helper socket's side of one connection: how a request is cut out of
// the bytes (everything up to the client's half-close), and the reply each
// request earns.

#include "QVNCore/Socket/UnixSocketServer.hpp"

#include <string>

namespace qvn::helper {

// The request is all the client sends, 64 KiB at most; a longer one and
// another account's connection are answered "ERR" without running anything.
SocketFraming helperFraming();

// How long a command may run before it is ended and its request answered
// with the time-out.
inline constexpr double kCommandTimeLimitSeconds = 4.0;

// Runs the request's command, ended after limitSeconds, and builds its
// reply. Blocks.
std::string replyTo(const std::string& request, double limitSeconds);

} // namespace qvn::helper
