#pragma once
// Serves one accepted connection: checks that the peer is of this account,
// reads the request (64 KiB at most) to the end of the stream, runs its
// command and writes the reply, then closes the socket.

namespace qvn::helper {

// Takes ownership of `fd`. Blocks for the read (30-second time-outs) and the
// command run (4 seconds).
void serveConnection(int fd);

} // namespace qvn::helper
