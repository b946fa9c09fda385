#pragma once
// The listening side of qvn-helper: creates the socket file, writes the pid
// file on the default path, accepts connections on a background thread and
// cleans up on the way out.

#include <sys/types.h>

#include <string>

namespace qvn::helper {

class HelperServer {
public:
    HelperServer(std::string socketPath, bool isDefaultPath);

    // Replaces any file at the socket path with a listening socket of mode
    // 0600 and writes the pid file. False after logging the failure.
    bool start();

    // Accepts on a background thread; every connection is served on a
    // thread of its own.
    void serveInBackground();

    // Removes the socket file only while it is still the one this process
    // bound (a newer instance may have replaced it), then the pid file.
    void cleanUp();

private:
    bool bindAndListen();
    void writePidFile() const;
    void acceptLoop() const;

    std::string socketPath_;
    bool isDefaultPath_;
    int listenFd_ = -1;
    // Identity of the socket file this process created. Linux reports a
    // socket descriptor's own inode, not its file's, so it is taken at bind.
    dev_t boundDevice_ = 0;
    ino_t boundInode_ = 0;
};

} // namespace qvn::helper
