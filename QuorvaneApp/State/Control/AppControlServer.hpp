#pragma once
// The control socket: a Unix stream socket of mode 0600 that takes one
// request line per connection from a peer of this user, hands it to the
// handler on the main executor and writes the handler's bytes back as one
// reply line. It moves bytes only; AppControlAPI gives them meaning.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Async/WorkerPool.hpp"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qvn {

// control.sock, in the folder of the configuration file `configURL`.
std::filesystem::path controlSocketPath(const std::filesystem::path& configURL);

struct AppControlServerLimits {
    // Applied to every single read of a connection.
    std::chrono::milliseconds readTimeout{std::chrono::seconds(60)};
    // How long a connection waits for the handler; a later result is dropped.
    std::chrono::milliseconds handlerWait{std::chrono::seconds(60)};
    // Gathering stops without a reply once this much arrived without "\n".
    std::size_t requestLimit = 1024 * 1024;
    // Connections served at once; more wait for a free thread.
    std::size_t connectionThreads = 16;
};

class AppControlServer {
public:
    using Handler = std::function<Task<std::string>(std::string request)>;
    // accept(2) as the accept loop calls it; tests inject failures.
    using Accept = std::function<int(int listenFd)>;

    AppControlServer(std::string path, Executor& mainExecutor, Handler handler, AppControlServerLimits limits = {},
                     Accept accept = systemAccept);
    ~AppControlServer();
    AppControlServer(const AppControlServer&) = delete;
    AppControlServer& operator=(const AppControlServer&) = delete;

    // Binds the socket (replacing whatever is at the path) and starts
    // accepting. False when the path is too long or the socket cannot be
    // made; the server then stays absent.
    bool start();

    // Ends accepting, closes the listening socket and removes the socket
    // file, unless a newer server has bound its own at the path since.
    // A server that never bound removes whatever is at the path, so that no
    // socket file outlives a quit. Connections already accepted are still
    // answered.
    void stop();

    static int systemAccept(int listenFd);

private:
    bool bindAndListen(int fd);
    // stop(), or going away without touching a path it never bound.
    void end(bool removeUnboundPath);
    // Owns the descriptor's use until it returns; end() closes it after.
    void acceptLoop(int listenFd);
    // Waits for the back-off, or until stop; false once stopped.
    bool pause();
    bool stopped();
    void serve(int fd);

    const std::string path_;
    Executor& mainExecutor_;
    const Handler handler_;
    const AppControlServerLimits limits_;
    const Accept accept_;
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    int listenFd_ = -1;
    bool bound_ = false;
    // The socket file this server made: fstat on the socket reports the
    // socket's own inode, so it is taken from the path right after bind.
    dev_t boundDevice_ = 0;
    ino_t boundInode_ = 0;
    std::thread acceptThread_;
    // Last: its threads are joined before the members they use go away.
    WorkerPool connections_;
};

} // namespace qvn
