#pragma once
// Writing a whole message to a stream socket whose peer may already be gone.

#include <string_view>

namespace qvn {

// Sends every byte, or stops at the first failed send (errno tells why).
// MSG_NOSIGNAL: a vanished peer fails the send instead of raising SIGPIPE.
bool sendAll(int fd, std::string_view bytes);

} // namespace qvn
