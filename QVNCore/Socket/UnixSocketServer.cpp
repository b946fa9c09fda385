#include "QVNCore/Socket/UnixSocketServer.hpp"

#include "QVNCore/Socket/SocketPeer.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "platform/OpenFileLimit.hpp"
#include "platform/Posix.hpp"

#include <linux/sockios.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <system_error>

namespace qvn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadSize = 4096;
// Reads per readiness report, so that one client streaming bytes cannot
// keep the others waiting.
constexpr int kReadsPerTurn = 16;
constexpr std::size_t kEventsPerWait = 64;
constexpr int kAcceptsPerTurn = 64;
constexpr std::uint64_t kListeningId = 0;
constexpr std::uint64_t kWakeId = 1;
constexpr std::uint64_t kFirstConnectionId = 2;
// After running out of descriptors, buffers or memory, accepting resumes
// after this pause instead of spinning.
constexpr std::chrono::milliseconds kAcceptPause{100};
// With no room to make, accepting waits for a connection to close, and looks
// again this often in case the descriptor limit was raised.
constexpr std::chrono::seconds kRoomRecheck{1};
constexpr std::chrono::seconds kOwnRecount{1};
// At the bound, a connection that has sent nothing yet is spared this long:
// a client between its connect and its send, even on a busy machine.
constexpr std::chrono::milliseconds kFresh{20};
// A request still arriving that holds this much gives way when the budget is
// spent and no stalled reply can: every command a person or a bridge sends is
// far shorter.
constexpr std::size_t kSmallRequest = 64 * 1024;

SocketStartFailure systemFailure(const char* call) {
    return {SocketStartFailure::Kind::system, std::string(call) + " failed: " + platform::errorText(errno)};
}

bool isPassingAcceptError(int error) { return error == EINTR || error == ECONNABORTED; }

// Whether bytes wait to be read; the end of the stream is read as usual.
bool bytesWaiting(int fd) {
    char byte = 0;
    const ssize_t count = platform::retryAfterSignal([&] { return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT); });
    return count > 0;
}

// Bytes sent and not yet taken by the peer, with what the kernel keeps
// them in; nothing when that cannot be told.
std::optional<std::size_t> bytesUntaken(int fd) {
    int count = 0;
    if (::ioctl(fd, SIOCOUTQ, &count) != 0 || count < 0) return std::nullopt;
    return static_cast<std::size_t>(count);
}

// A connection whose process is not known is a client of its own.
std::uint64_t clientOf(int fd, std::uint64_t id) {
    constexpr std::uint64_t kUnknownProcess = std::uint64_t{1} << 32;
    const std::optional<pid_t> process = peerProcess(fd);
    return process ? static_cast<std::uint64_t>(*process) : kUnknownProcess + id;
}

} // namespace

UnixSocketServer::UnixSocketServer(std::string path, SocketFraming framing, Handler handler,
                                   UnixSocketServerOptions options)
    : UnixSocketServer(std::move(path), std::move(framing),
                       DeferringHandler([handler = std::move(handler)](std::string request, const LaterReply&) {
                           return std::optional<std::string>(handler(std::move(request)));
                       }),
                       std::move(options)) {}

UnixSocketServer::UnixSocketServer(std::string path, SocketFraming framing, DeferringHandler handler,
                                   UnixSocketServerOptions options)
    : path_(std::move(path)), framing_(std::move(framing)), handler_(std::move(handler)),
      options_(std::move(options)), outbox_(std::make_shared<Outbox>()),
      workers_(options_.workers, std::chrono::seconds(5)) {}

UnixSocketServer::~UnixSocketServer() { stop(); }

int UnixSocketServer::systemAccept(int listenFd) {
    return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

std::optional<SocketStartFailure> UnixSocketServer::start() {
    // An empty path binds an automatic abstract address no client could find.
    if (path_.empty()) return SocketStartFailure{SocketStartFailure::Kind::emptyPath, "empty socket path"};
    if (!unixSocketAddress(path_)) return SocketStartFailure{SocketStartFailure::Kind::pathTooLong, "socket path too long"};
    if (auto occupied = clearSocketPath(path_, options_.servedSocket)) return SocketStartFailure{SocketStartFailure::Kind::occupied, *occupied};
    events_ = platform::FileDescriptor(::epoll_create1(EPOLL_CLOEXEC));
    if (!events_.isOpen()) return systemFailure("epoll_create1()");
    outbox_->wakeEvent = platform::FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!outbox_->wakeEvent.isOpen()) return systemFailure("eventfd()");
    if (auto failure = bindAndListen()) return failure;
    if (!watch(EPOLL_CTL_ADD, kListeningId, listening_.get(), EPOLLIN) ||
        !watch(EPOLL_CTL_ADD, kWakeId, outbox_->wakeEvent.get(), EPOLLIN)) {
        return systemFailure("epoll_ctl()");
    }
    bounds();
    serving_ = std::thread([this] { serve(); });
    return std::nullopt;
}

std::optional<SocketStartFailure> UnixSocketServer::bindAndListen() {
    listening_ = platform::FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listening_.isOpen()) return systemFailure("socket()");
    const int reuse = 1;
    ::setsockopt(listening_.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const auto address = unixSocketAddress(path_);
    if (::bind(listening_.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        return systemFailure("bind");
    }
    bound_ = socketFileIdentity(path_);
    ::chmod(path_.c_str(), 0600);
    if (::listen(listening_.get(), SOMAXCONN) != 0) return systemFailure("listen");
    return std::nullopt;
}

void UnixSocketServer::stop() {
    {
        const std::lock_guard lock(outbox_->mutex);
        outbox_->stopping = true;
    }
    if (serving_.joinable()) {
        outbox_->wake();
        serving_.join();
    }
    listening_.close();
    if (bound_) removeSocketFileIfSame(path_, *bound_);
    bound_.reset();
}

bool UnixSocketServer::stopping() {
    const std::lock_guard lock(outbox_->mutex);
    return outbox_->stopping;
}

void UnixSocketServer::Outbox::deliver(std::uint64_t id, std::string bytes) {
    {
        const std::lock_guard lock(mutex);
        if (stopping) return;
        completed.push_back({id, std::move(bytes)});
    }
    wake();
}

void UnixSocketServer::Outbox::wake() {
    const eventfd_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeEvent.get(), &one, sizeof one);
}

bool UnixSocketServer::watch(int operation, std::uint64_t id, int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = id;
    return ::epoll_ctl(events_.get(), operation, fd, &event) == 0;
}

void UnixSocketServer::serve() {
    std::array<epoll_event, kEventsPerWait> ready{};
    for (;;) {
        const int count = platform::retryAfterSignal(
            [&] { return ::epoll_wait(events_.get(), ready.data(), static_cast<int>(ready.size()), nextWaitMilliseconds()); });
        for (int at = 0; at < count; ++at) {
            const std::uint64_t id = ready[static_cast<std::size_t>(at)].data.u64;
            if (id == kWakeId) {
                eventfd_t ignored = 0;
                ::eventfd_read(outbox_->wakeEvent.get(), &ignored);
                if (stopping()) {
                    connections_.clear();
                    return;
                }
                takeCompleted();
            } else if (id == kListeningId) {
                acceptAll();
            } else if (const auto found = connections_.find(id); found != connections_.end()) {
                if (found->second.stage == Stage::reading) readFrom(id, found->second, Read::whenReady);
                else if (found->second.stage == Stage::writing) writeTo(id, found->second);
            }
        }
        if (requestsWait()) freeBudget();
        resumeReading();
        startWaitingWork();
        if (acceptPausedUntil_ && Clock::now() >= *acceptPausedUntil_) resumeAccepting();
        trimWaiting();
        expireTimeouts();
    }
}

// The next time limit, and the next grace to end while connections wait
// beyond their share or requests wait for the budget.
int UnixSocketServer::nextWaitMilliseconds() const {
    std::optional<Clock::time_point> next = acceptPausedUntil_;
    const auto sooner = [&](Clock::time_point at) {
        if (!next || at < *next) next = at;
    };
    bool oldestSeen = false;
    for (const auto& [id, connection] : connections_) {
        if (!connection.timed()) continue;
        sooner(connection.deadline);
        if (connection.stage == Stage::reading && !oldestSeen && waiting_ > waitingRoom_) {
            oldestSeen = true;
            sooner(connection.accepted + options_.admissionGrace);
        }
        if (connection.stage == Stage::writing && requestsWait() && budgetSpent()) {
            sooner(connection.takenAt + options_.admissionGrace);
        }
    }
    if (!next) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60'000));
}

// A bounded turn, as reading has: clients that connect again as fast as
// they are accepted would otherwise keep the backlog from ever running dry,
// and no reply would be sent meanwhile.
void UnixSocketServer::acceptAll() {
    const auto& accept = options_.accept ? options_.accept : systemAccept;
    for (int turn = 0; turn < kAcceptsPerTurn; ++turn) {
        if (!makeRoom()) return waitForRoom();
        const int fd = accept(listening_.get());
        if (fd >= 0) {
            acceptFailing_ = false;
            admit(fd);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) return;
        if (isPassingAcceptError(error)) continue;
        pauseAccepting(error);
        return;
    }
}

// Out of descriptors, buffers or memory, or a failure the next connection
// may not meet: wait, then go on. One line per outage.
void UnixSocketServer::pauseAccepting(int error) {
    if (!acceptFailing_ && options_.log) options_.log("accept failed, pausing: " + platform::errorText(error));
    acceptFailing_ = true;
    acceptPausedUntil_ = Clock::now() + kAcceptPause;
    watch(EPOLL_CTL_MOD, kListeningId, listening_.get(), 0);
}

void UnixSocketServer::resumeAccepting() {
    acceptPausedUntil_.reset();
    watch(EPOLL_CTL_MOD, kListeningId, listening_.get(), EPOLLIN);
}

// The process's own descriptors come and go with its work, and are counted
// again now and then.
ConnectionBounds UnixSocketServer::bounds() {
    // A count that fails keeps the last: the table is full, if anything.
    if (const auto now = Clock::now(); now >= ownRecount_) {
        if (const auto open = platform::openDescriptorCount()) {
            ownDescriptors_ = *open > connections_.size() ? *open - connections_.size() : 0;
        }
        ownRecount_ = now + kOwnRecount;
    }
    const rlim_t limit = platform::openFileLimit();
    const ConnectionBounds room = connectionBounds(limit, ownDescriptors_, options_.waitingConnections);
    waitingRoom_ = room.waiting;
    // Said at start, and once each time the process's own files leave no
    // room again.
    if (room.connections == 0 && !tooFewFiles_ && options_.log) {
        options_.log("too few open files to serve: the limit is " + std::to_string(limit) + " and " +
                     std::to_string(ownDescriptors_) + " are open");
    }
    tooFewFiles_ = room.connections == 0;
    return room;
}

// Room for one more connection. Waiting connections beyond their share give
// way first once past the grace; with the bound full, one that sent part of
// a request or had its grace gives way, else a waiting connection once past
// a short spell. Only with none of those left, fresh ones included, does a
// reply its client has stopped taking give way. False when none can.
bool UnixSocketServer::makeRoom() {
    trimWaiting();
    for (;;) {
        if (connections_.size() < bounds().connections) return true;
        // A whole request sent at once never looks as if it stalled.
        auto spare = firstToGiveWay(options_.admissionGrace, true);
        if (!spare) spare = firstToGiveWay(kFresh, false);
        if (!spare && !firstToGiveWay(std::chrono::milliseconds(0), false)) spare = longestStalledReply();
        if (!spare) return false;
        giveWay(*spare);
    }
}

void UnixSocketServer::trimWaiting() {
    while (waiting_ > waitingRoom_) {
        const auto spare = firstToGiveWay(options_.admissionGrace, false);
        if (!spare) return;
        giveWay(*spare);
    }
}

// Of the connections still sending their request that are read and older
// than `spared`, or that sent part of one when `partSent` says so, the one
// that gives way first: the oldest of the client that holds the most
// connections, so that a client with a few keeps them beside a crowd. One
// held back for the budget has its request waiting in the socket, and stays.
std::optional<std::uint64_t> UnixSocketServer::firstToGiveWay(std::chrono::milliseconds spared, bool partSent) const {
    const auto now = Clock::now();
    std::optional<std::uint64_t> first;
    std::size_t most = 0;
    for (const auto& [id, connection] : connections_) {
        if (connection.stage != Stage::reading || connection.paused) continue;
        if (now - connection.accepted < spared && !(partSent && !connection.arrived.empty())) continue;
        const std::size_t held = clientConnections_.at(connection.client);
        if (held <= most) continue;
        most = held;
        first = id;
    }
    return first;
}

// A request may have come since the connection was last read; it is then
// worked on, or waits for its turn, and the connection stays. A stalled
// reply goes.
void UnixSocketServer::giveWay(std::uint64_t id) {
    auto found = connections_.find(id);
    if (found->second.stage == Stage::reading && !found->second.paused) readFrom(id, found->second, Read::whenReady);
    found = connections_.find(id);
    if (found == connections_.end() || found->second.paused) return;
    if (found->second.stage == Stage::ready || found->second.stage == Stage::working) return;
    close(id);
}

// A client that takes its reply as it comes never leaves it untouched for
// the grace; one that does must not keep the others out. One that never took
// a byte of it goes before one that reads slowly.
std::optional<std::uint64_t> UnixSocketServer::longestStalledReply() {
    const Clock::time_point graceEnded = Clock::now() - options_.admissionGrace;
    std::optional<std::uint64_t> stalled;
    std::pair<bool, Clock::time_point> stalledMost;
    for (auto& [id, connection] : connections_) {
        if (connection.stage != Stage::writing) continue;
        noteTaking(connection);
        if (connection.takenAt > graceEnded) continue;
        const std::pair since{connection.taken, connection.takenAt};
        if (stalled && since >= stalledMost) continue;
        stalledMost = since;
        stalled = id;
    }
    return stalled;
}

// Whether the client took reply bytes since this was last looked at: the
// send time-out then counts from now.
void UnixSocketServer::noteTaking(Connection& connection) {
    const std::optional<std::size_t> untaken = bytesUntaken(connection.fd.get());
    if (!untaken || *untaken >= connection.untaken) return;
    connection.untaken = *untaken;
    connection.taken = true;
    connection.takenAt = Clock::now();
    connection.deadline = connection.takenAt + options_.sendTimeout;
}

// New connections wait in the listen backlog: until a connection closes, one
// that may be spared can be, or the limit may have been raised.
void UnixSocketServer::waitForRoom() {
    Clock::time_point until = Clock::now() + kRoomRecheck;
    for (const auto& [id, connection] : connections_) {
        if (connection.stage == Stage::reading && !connection.paused) until = std::min(until, connection.accepted + kFresh);
        if (connection.stage == Stage::writing) until = std::min(until, connection.takenAt + options_.admissionGrace);
    }
    acceptPausedUntil_ = until;
    watch(EPOLL_CTL_MOD, kListeningId, listening_.get(), 0);
}

// With the budget spent and requests waiting to be read or worked on, the
// replies their clients have left untaken the longest give way, past the
// grace, and then the oldest long requests still arriving.
void UnixSocketServer::freeBudget() {
    while (budgetSpent()) {
        auto spare = longestStalledReply();
        if (!spare) spare = oldestLongRequest();
        if (!spare) return;
        close(*spare);
    }
}

std::optional<std::uint64_t> UnixSocketServer::oldestLongRequest() const {
    for (const auto& [id, connection] : connections_) {
        if (connection.stage == Stage::reading && connection.arrived.size() >= kSmallRequest) return id;
    }
    return std::nullopt;
}

// Another account's connection is refused before a byte is read, so it
// cannot make the server hold its request either.
void UnixSocketServer::admit(int fd) {
    const std::uint64_t id = kFirstConnectionId + nextId_++;
    Connection& connection = connections_[id];
    connection.fd = platform::FileDescriptor(fd);
    connection.client = clientOf(fd, id);
    ++clientConnections_[connection.client];
    connection.accepted = Clock::now();
    ++waiting_;
    if (checkPeer(fd, TrustedPeers::ownAccount) != PeerCheck::trusted) {
        if (framing_.refusal) reply(id, connection, *framing_.refusal);
        else close(id);
        return;
    }
    connection.deadline = connection.accepted + options_.requestTimeLimit;
    // Read once the watch reports it, never at once: a request already here
    // then comes after those that arrived on earlier connections meanwhile,
    // which the watch reported first.
    setWatch(id, connection, EPOLLIN);
}

void UnixSocketServer::enter(Connection& connection, Stage next) {
    leave(connection);
    if (next == Stage::working) ++working_;
    if (next == Stage::ready) readyBytes_ += connection.held;
    connection.stage = next;
}

void UnixSocketServer::leave(const Connection& connection) {
    if (connection.stage == Stage::reading) --waiting_;
    if (connection.stage == Stage::working) --working_;
    if (connection.stage == Stage::ready) readyBytes_ -= connection.held;
}

void UnixSocketServer::hold(Connection& connection, std::size_t bytes) {
    heldBytes_ = heldBytes_ - connection.held + bytes;
    connection.held = bytes;
}

// Out of the watch list altogether: a peer that hangs up is reported even
// for no events, and would be reported again and again. Its time limit
// stops meanwhile: the wait is the server's, not its client's.
void UnixSocketServer::pauseReading(std::uint64_t id, Connection& connection) {
    if (connection.watched) ::epoll_ctl(events_.get(), EPOLL_CTL_DEL, connection.fd.get(), nullptr);
    connection.watched = false;
    connection.paused = true;
    connection.pausedAt = Clock::now();
    readTurns_.push(connection.client, id);
}

// While the budget allows, each client in turn has one connection read.
void UnixSocketServer::resumeReading() {
    while (!budgetSpent()) {
        const std::optional<std::uint64_t> next = readTurns_.pop();
        if (!next) return;
        auto found = connections_.find(*next);
        Connection& connection = found->second;
        connection.paused = false;
        connection.deadline += Clock::now() - connection.pausedAt;
        readFrom(*next, connection, Read::asItsTurn);
        found = connections_.find(*next);
        if (found == connections_.end()) continue;
        if (found->second.stage == Stage::reading && !found->second.paused && !found->second.watched) {
            setWatch(*next, found->second, EPOLLIN);
        }
    }
}

void UnixSocketServer::setWatch(std::uint64_t id, Connection& connection, std::uint32_t events) {
    if (watch(connection.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, id, connection.fd.get(), events)) {
        connection.watched = true;
    } else {
        // Out of kernel memory for watches: this client is dropped.
        close(id);
    }
}

// Once connections wait for their turns, one that becomes readable joins
// them rather than going first.
void UnixSocketServer::readFrom(std::uint64_t id, Connection& connection, Read read) {
    char buffer[kReadSize];
    const bool othersFirst = read == Read::whenReady && !readTurns_.empty();
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
        // Held back only with bytes waiting: an idle client stays watched,
        // and may give way.
        if ((othersFirst || budgetSpent()) && bytesWaiting(connection.fd.get())) return pauseReading(id, connection);
        const ssize_t count =
            platform::retryAfterSignal([&] { return ::recv(connection.fd.get(), buffer, sizeof buffer, 0); });
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (count <= 0) return endOfRequest(id, connection);
        const std::size_t fresh = connection.arrived.size();
        connection.arrived.append(buffer, static_cast<std::size_t>(count));
        hold(connection, connection.arrived.size());
        if (auto request = framing_.request(connection.arrived, fresh)) return dispatch(id, connection, std::move(*request));
        if (connection.arrived.size() > framing_.requestLimit) {
            if (framing_.overLimitReply) return reply(id, connection, *framing_.overLimitReply);
            return close(id);
        }
        if (fresh == 0) lookForRoomNow();
    }
}

// Accepting that waits for room tries again at once when a connection has
// sent part of its request, which makes it one that may give way. Waiting out
// the new connection's spell instead, a client that sends long requests fast
// would have each whole by then, and one that opens many connections would
// hold every place with work while the clients behind them wait unaccepted.
void UnixSocketServer::lookForRoomNow() {
    if (acceptPausedUntil_ && !acceptFailing_) acceptPausedUntil_ = Clock::now();
}

// The end of the stream, a failed read or the request's time limit.
void UnixSocketServer::endOfRequest(std::uint64_t id, Connection& connection) {
    if (auto request = framing_.requestAtEnd(connection.arrived)) return dispatch(id, connection, std::move(*request));
    close(id);
}

// Nothing is read or written until the reply is there. While requests are
// not taken on (every place at work is taken, or the replies held spend the
// budget), or others wait already, the request waits for its client's turn.
void UnixSocketServer::dispatch(std::uint64_t id, Connection& connection, std::string request) {
    connection.arrived.clear();
    connection.arrived.shrink_to_fit();
    hold(connection, request.size());
    if (connection.watched) ::epoll_ctl(events_.get(), EPOLL_CTL_DEL, connection.fd.get(), nullptr);
    connection.watched = false;
    if (takesWork() && workTurns_.empty()) return work(id, connection, std::move(request));
    enter(connection, Stage::ready);
    connection.request = std::move(request);
    workTurns_.push(connection.client, id);
}

void UnixSocketServer::startWaitingWork() {
    while (takesWork()) {
        const std::optional<std::uint64_t> next = workTurns_.pop();
        if (!next) return;
        Connection& connection = connections_.find(*next)->second;
        work(*next, connection, std::exchange(connection.request, {}));
    }
}

void UnixSocketServer::work(std::uint64_t id, Connection& connection, std::string request) {
    enter(connection, Stage::working);
    try {
        workers_.submit([this, id, request = std::move(request)]() mutable {
            if (stopping()) return;
            LaterReply later = [outbox = outbox_, id](std::string bytes) { outbox->deliver(id, std::move(bytes)); };
            std::optional<std::string> bytes;
            try {
                bytes = handler_(std::move(request), std::move(later));
            } catch (const std::exception& error) {
                if (options_.log) options_.log(std::string("request failed: ") + error.what());
                bytes.emplace();
            }
            if (bytes) outbox_->deliver(id, std::move(*bytes));
        });
    } catch (const std::system_error&) {
        close(id);
    }
}

void UnixSocketServer::takeCompleted() {
    std::vector<Completed> completed;
    {
        const std::lock_guard lock(outbox_->mutex);
        completed.swap(outbox_->completed);
    }
    // A reply given twice counts once.
    for (auto& [id, bytes] : completed) {
        const auto found = connections_.find(id);
        if (found == connections_.end() || found->second.stage != Stage::working) continue;
        if (bytes.empty()) close(id);
        else reply(id, found->second, std::move(bytes));
    }
}

void UnixSocketServer::reply(std::uint64_t id, Connection& connection, std::string bytes) {
    enter(connection, Stage::writing);
    connection.outgoing = std::move(bytes);
    hold(connection, connection.outgoing.size());
    connection.sent = 0;
    connection.untaken = 0;
    connection.taken = false;
    connection.takenAt = Clock::now();
    connection.deadline = connection.takenAt + options_.sendTimeout;
    writeTo(id, connection);
}

// Closes once the reply is out; a vanished peer fails the send (no SIGPIPE)
// and is closed too.
void UnixSocketServer::writeTo(std::uint64_t id, Connection& connection) {
    noteTaking(connection);
    while (connection.sent < connection.outgoing.size()) {
        const std::string_view rest = std::string_view(connection.outgoing).substr(connection.sent);
        const ssize_t count = platform::retryAfterSignal(
            [&] { return ::send(connection.fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT); });
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            connection.untaken = bytesUntaken(connection.fd.get()).value_or(0);
            return setWatch(id, connection, EPOLLOUT);
        }
        if (count <= 0) return close(id);
        connection.sent += static_cast<std::size_t>(count);
    }
    close(id);
}

void UnixSocketServer::close(std::uint64_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    leave(found->second);
    if (found->second.paused) readTurns_.remove(id);
    if (found->second.stage == Stage::ready) workTurns_.remove(id);
    hold(found->second, 0);
    if (--clientConnections_[found->second.client] == 0) clientConnections_.erase(found->second.client);
    connections_.erase(found);
    // Room for a connection waiting in the backlog.
    if (acceptPausedUntil_) resumeAccepting();
}

void UnixSocketServer::expireTimeouts() {
    const auto now = Clock::now();
    std::vector<std::uint64_t> expired;
    for (const auto& [id, connection] : connections_) {
        if (connection.timed() && connection.deadline <= now) expired.push_back(id);
    }
    for (const std::uint64_t id : expired) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) continue;
        if (found->second.stage == Stage::reading) {
            endOfRequest(id, found->second);
            continue;
        }
        noteTaking(found->second);
        if (found->second.deadline <= now) close(id);
    }
}

} // namespace qvn
