#pragma once
// The listening side of qvn-helper: serves the helper socket with the one
// Unix socket server, carries the requests out in the order they came
// (CommandOrder), writes the pid file on the default path, and cleans up on
// the way out.

#include "QVNCore/Socket/UnixSocketServer.hpp"
#include "helper/CommandOrder.hpp"
#include "helper/HelperConnection.hpp"

#include <string>

namespace qvn::helper {

class HelperServer {
public:
    // Each command ends after commandLimitSeconds.
    HelperServer(std::string socketPath, bool isDefaultPath,
                 double commandLimitSeconds = kCommandTimeLimitSeconds);

    // Replaces a socket (or a link to nothing) at the socket path with a
    // listening socket of mode 0600, starts serving and writes the pid file.
    // Anything else at the path is left alone. False after logging the
    // failure.
    bool start();

    // Ends serving at once, removes the socket file while it is still the one
    // this process bound (a newer instance may have replaced it), then the
    // pid file. Requests being served are not waited for.
    void stop();

private:
    void writePidFile() const;

    std::string socketPath_;
    bool isDefaultPath_;
    // Before the server: its workers hand requests to the order until they
    // end.
    CommandOrder order_;
    UnixSocketServer server_;
};

} // namespace qvn::helper
