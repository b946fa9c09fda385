#pragma once
// The helper socket's side of one connection: how a request is cut out of
// the bytes (everything up to the client's half-close), the command it
// asks for, and the reply that command earns.

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketServer.hpp"

#include <optional>
#include <string>

namespace qvn::helper {

// The request is all the client sends, 64 KiB at most; a longer one and
// another account's connection are answered "ERR" without running anything.
SocketFraming helperFraming();

// How long a command may run before it is ended and its request answered
// with the time-out.
inline constexpr double kCommandTimeLimitSeconds = 4.0;

// The command of a request as it arrived; nothing when it names none (its
// reply is "ERR").
std::optional<HelperCommand> requestedCommand(const std::string& request);

// Runs the command, ended after limitSeconds, and builds its reply. Blocks.
std::string runCommand(const HelperCommand& command, double limitSeconds);

} // namespace qvn::helper
