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

// Runs the request's command (4-second limit) and builds its reply. Blocks.
std::string replyTo(const std::string& request);

} // namespace qvn::helper
