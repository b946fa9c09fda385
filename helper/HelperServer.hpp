#pragma once
// The listening side of qvn-helper: creates the socket file, writes the pid
// file on the default path, accepts connections on a background thread and
// serves them on a bounded pool of workers, and cleans up on the way out.

#include "QVNCore/Async/WorkerPool.hpp"
#include "platform/Descriptors.hpp"

#include <sys/types.h>

#include <string>
#include <thread>

namespace qvn::helper {

class HelperServer {
public:
    HelperServer(std::string socketPath, bool isDefaultPath);
    ~HelperServer();
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    // Replaces a socket (or a link to nothing) at the socket path with a
    // listening socket of mode 0600 and writes the pid file. Anything else at
    // the path is left alone. False after logging the failure.
    bool start();

    // Accepts on a background thread until stopAccepting. Connections wait
    // for a free worker; requests run concurrently.
    void serveInBackground();

    // Returns once the accept thread has ended; requests already accepted go
    // on.
    void stopAccepting();

    // Removes the socket file only while it is still the one this process
    // bound (a newer instance may have replaced it), then the pid file.
    // Call after stopAccepting.
    void cleanUp();

private:
    bool bindAndListen();
    void writePidFile() const;
    void acceptLoop();
    void acceptOne(bool& failing);
    // Until a connection may be waiting; false once stopAccepting was called.
    bool waitForConnection() const;
    // A short wait that stopAccepting cuts short.
    void pause() const;

    std::string socketPath_;
    bool isDefaultPath_;
    platform::FileDescriptor listening_;
    // Readable once stopAccepting was called.
    platform::FileDescriptor stopEvent_;
    // Identity of the socket file this process created. Linux reports a
    // socket descriptor's own inode, not its file's, so it is taken at bind.
    dev_t boundDevice_ = 0;
    ino_t boundInode_ = 0;
    WorkerPool workers_;
    std::thread acceptThread_;
};

} // namespace qvn::helper
