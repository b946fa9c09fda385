#include "QuorvaneApp/State/Control/AppControlServer.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Socket/SocketFile.hpp"
#include "QVNCore/Support/Log.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string_view>

namespace qvn {

// Filled by the handlers' tasks on the main executor and read once by the
// waiting worker; a result stored after the wait is dropped with its box.
// stop() ends every wait at once.
struct AppControlServer::Waits {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
};

namespace {

// The handler's bytes as one reply line; empty bytes close without one.
std::string replyLine(std::string bytes) {
    if (bytes.empty()) return bytes;
    bytes += '\n';
    return bytes;
}

// The handler's reply; a failure is logged and closes without one.
Task<std::string> replyOf(const AppControlServer::Handler& handler, std::string request) {
    try {
        co_return co_await handler(std::move(request));
    } catch (const std::exception& error) {
        logLine(std::string("[QVN] control request failed: ") + error.what());
    }
    co_return std::string();
}

// The bytes up to the first "\n"; a line that never ends gets no reply.
SocketFraming controlFraming(std::size_t requestLimit) {
    SocketFraming framing;
    framing.request = [](std::string_view arrived, std::size_t fresh) -> std::optional<std::string> {
        const auto newline = arrived.find('\n', fresh);
        if (newline == std::string_view::npos) return std::nullopt;
        return std::string(arrived.substr(0, newline));
    };
    framing.requestAtEnd = [](std::string_view) { return std::optional<std::string>(); };
    // requestLimit bytes or more without a newline end the connection.
    framing.requestLimit = requestLimit - 1;
    return framing;
}

UnixSocketServerOptions controlOptions(const AppControlServerLimits& limits, AppControlServer::Accept accept) {
    UnixSocketServerOptions options;
    options.requestTimeLimit = limits.requestTimeLimit;
    options.waitingConnections = limits.waitingConnections;
    options.sendTimeout = limits.sendTimeout;
    options.workers = limits.workers;
    options.accept = std::move(accept);
    options.servedSocket = ServedSocket::keep;
    options.log = [](std::string_view message) { logLine("[QVN] control API: " + std::string(message)); };
    return options;
}

} // namespace

std::filesystem::path controlSocketPath(const std::filesystem::path& configURL) {
    return configURL.parent_path() / "control.sock";
}

AppControlServer::AppControlServer(std::string path, Executor& mainExecutor, Handler handler, Overdue overdue,
                                   AppControlServerLimits limits, Accept accept)
    : path_(path), mainExecutor_(mainExecutor), handler_(std::move(handler)), overdue_(std::move(overdue)),
      limits_(limits),
      waits_(std::make_shared<Waits>()),
      server_(std::move(path), controlFraming(limits.requestLimit),
              UnixSocketServer::DeferringHandler([this](std::string request, UnixSocketServer::LaterReply later) {
                  return answer(std::move(request), std::move(later));
              }),
              controlOptions(limits, std::move(accept))) {}

// Going away is not a quit: a path this server never bound may belong to
// another instance, so only its own socket file is removed.
AppControlServer::~AppControlServer() { end(false); }

ControlServerStart AppControlServer::start() {
    if (ended_) return {"the control API has stopped"};
    if (listening_) return {};
    if (const auto failure = server_.start()) return {failure->reason};
    listening_ = true;
    return {};
}

void AppControlServer::stop() { end(true); }

void AppControlServer::end(bool clearUnboundPath) {
    if (ended_) return;
    ended_ = true;
    {
        const std::lock_guard lock(waits_->mutex);
        waits_->stopped = true;
    }
    waits_->changed.notify_all();
    server_.stop();
    if (!listening_ && clearUnboundPath) clearSocketPath(path_, ServedSocket::keep);
}

// On a worker: the handler runs on the main executor. A request with an
// overdue reply keeps the worker waiting for it; any other is answered from
// the main executor once its handler ends.
std::optional<std::string> AppControlServer::answer(std::string request, UnixSocketServer::LaterReply later) {
    std::optional<std::string> overdueReply = overdue_ ? overdue_(request) : std::nullopt;
    if (overdueReply) return answerBy(request, std::move(*overdueReply));
    spawn(mainExecutor_, [handler = handler_, request = std::move(request), later = std::move(later)]() -> Task<void> {
        later(replyLine(co_await replyOf(handler, request)));
    });
    return std::nullopt;
}

std::string AppControlServer::answerBy(const std::string& request, std::string overdueReply) {
    auto box = std::make_shared<std::optional<std::string>>();
    spawn(mainExecutor_, [handler = handler_, request, box, waits = waits_]() -> Task<void> {
        std::string reply = co_await replyOf(handler, request);
        const std::lock_guard lock(waits->mutex);
        *box = std::move(reply);
        waits->changed.notify_all();
    });
    std::unique_lock lock(waits_->mutex);
    if (!waits_->changed.wait_for(lock, limits_.handlerWait, [&] { return box->has_value() || waits_->stopped; })) {
        return replyLine(std::move(overdueReply));
    }
    return *box ? replyLine(std::move(**box)) : std::string();
}

} // namespace qvn
