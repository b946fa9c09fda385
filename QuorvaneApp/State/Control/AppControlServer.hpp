#pragma once
// The control socket: a Unix stream socket of mode 0600 that takes one
// request line per connection from a peer of this user, hands it to the
// handler on the main executor and writes the handler's bytes back as one
// reply line. It moves bytes only; AppControlAPI gives them meaning. The
// socket work itself is UnixSocketServer's.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Socket/UnixSocketServer.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qvn {

// control.sock, in the folder of the configuration file `configURL`.
std::filesystem::path controlSocketPath(const std::filesystem::path& configURL);

struct AppControlServerLimits {
    // The whole request line, from connect to its newline; bytes that
    // trickle in do not extend it, a wait for its turn to be read does.
    std::chrono::milliseconds requestTimeLimit{std::chrono::seconds(60)};
    // Connections still sending their request line beyond which the oldest
    // gives way once past its grace. The app's descriptor limit bounds them,
    // and every other connection, in any case: an idle connection costs no
    // more than its descriptor, and gives way to a new one at that bound.
    std::size_t waitingConnections = SIZE_MAX;
    // A reply the client does not take.
    std::chrono::milliseconds sendTimeout{std::chrono::seconds(30)};
    // How long a request waits for the handler before its overdue reply is
    // sent.
    std::chrono::milliseconds handlerWait{std::chrono::seconds(60)};
    // Gathering stops without a reply once this much arrived without "\n".
    std::size_t requestLimit = 1024 * 1024;
    // Complete requests waiting for the handler at once; idle connections
    // and requests without an overdue reply take none.
    std::size_t workers = 16;
};

// True once listening; otherwise `failure` says why not.
struct ControlServerStart {
    std::optional<std::string> failure;
    explicit operator bool() const { return !failure; }
};

class AppControlServer {
public:
    using Handler = std::function<Task<std::string>(std::string request)>;
    // Asked on a worker before a request's handler starts: the reply to send
    // should the handler run past handlerWait (its own result is then
    // dropped), or nothing for a request answered whenever its handler ends.
    // Such a request holds no worker meanwhile, so however many of them wait
    // (on the user, say), the requests behind them do not queue. Without
    // one, every request is answered whenever its handler ends. Either way
    // each request gets its one reply line.
    using Overdue = std::function<std::optional<std::string>(const std::string& request)>;
    // accept(2) as the server calls it; tests inject failures.
    using Accept = std::function<int(int listenFd)>;

    AppControlServer(std::string path, Executor& mainExecutor, Handler handler, Overdue overdue = {},
                     AppControlServerLimits limits = {}, Accept accept = UnixSocketServer::systemAccept);
    ~AppControlServer();
    AppControlServer(const AppControlServer&) = delete;
    AppControlServer& operator=(const AppControlServer&) = delete;

    // Binds the socket (replacing a stale one) and starts serving. A server
    // that does not start stays absent.
    ControlServerStart start();

    // Ends serving at once and removes the socket file, unless a newer server
    // has bound its own at the path since. A server that never bound removes
    // a stale socket there, so that none outlives a quit; anything else at
    // the path stays. Requests being served are not waited for.
    void stop();

    const std::string& path() const { return path_; }

private:
    struct Waits;
    // stop(), or going away without touching a path it never bound.
    void end(bool clearUnboundPath);
    std::optional<std::string> answer(std::string request, UnixSocketServer::LaterReply later);
    // Waits on the worker for the handler, at most handlerWait.
    std::string answerBy(const std::string& request, std::string overdueReply);

    const std::string path_;
    Executor& mainExecutor_;
    const Handler handler_;
    const Overdue overdue_;
    const AppControlServerLimits limits_;
    const std::shared_ptr<Waits> waits_;
    bool listening_ = false;
    bool ended_ = false;
    // Last: stopped first, its workers joined before the members they use go.
    UnixSocketServer server_;
};

} // namespace qvn
