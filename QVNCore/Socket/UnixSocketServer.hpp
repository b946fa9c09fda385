#pragma once
// A Unix stream socket server for one request and one reply per connection,
// shared by qvn-helper and the app's control API. Each keeps its own framing
// and handler; this class does everything else:
//
// - binds with the stale-path rule (SocketFile), mode 0600, and serves peers
//   of this account only (SocketPeer);
// - one thread waits on every connection at once and does all reading and
//   writing without blocking, so an idle or slow client costs a descriptor
//   and holds no thread;
// - only a complete request goes to the bounded pool of workers that run
//   the handler; a handler may also keep a LaterReply and answer from
//   elsewhere, freeing its worker at once;
// - clients are served in rounds, not by what they send: a client is its
//   process where the peer's credentials name it, else its connection. When
//   more whole requests wait than may be worked on at once, each client in
//   turn has its oldest one worked on next, and when reading waits for the
//   budget (below), each client in turn has one of its connections read
//   next. So a request that has arrived waits for at most a round of the
//   other clients and its own client's earlier requests, whatever they send
//   and however many connections they open;
// - a request must arrive whole within its time limit, however its bytes
//   trickle in; the time it waits for its turn to be read does not count;
// - every open connection counts against a bound until it is closed, and
//   the bound leaves room in the descriptor table for the process's own files
//   (ConnectionBounds, from the limit it has today and the descriptors it
//   holds otherwise). An idle connection costs only its descriptor and a
//   readiness watch, so every connection is accepted as it comes: past the
//   share of waiting connections, one still sending its request gives way
//   once it has had the admission grace, and when the bound itself is full
//   after a few milliseconds, so that no number of idle clients delays a
//   request behind them. The one that gives way is the oldest of the client
//   holding the most connections. A reply gives way only once no connection
//   still sending its request is left, and only one its client has stopped
//   taking for the grace, one never touched before one read slowly: a reply
//   its client keeps taking is never cut off to make room. A connection
//   whose request has arrived is never dropped before its reply is written:
//   new ones wait in the listen backlog until one closes;
// - the bytes held for requests and for replies not yet taken have a budget:
//   while it is spent, no further request is read, nor worked on unless the
//   requests waiting for a worker spend it, and once it is spent with
//   requests waiting, the reply left untaken the longest past the grace, or
//   else the oldest request of more than 64 KiB still arriving, gives way.
//   So clients that do not take their replies hold at most the budget and
//   what the requests at work make, and cannot keep out the requests behind
//   them;
// - a connection that does not take its reply is closed after the send
//   time-out;
// - accepting never ends on an error: it pauses and tries again, with one
//   log line per outage;
// - stop() closes the listening socket and every connection at once and
//   waits for no client; a handler still running finishes on its own and its
//   reply is dropped, as is a later reply.

#include "QVNCore/Async/WorkerPool.hpp"
#include "QVNCore/Socket/ConnectionBounds.hpp"
#include "QVNCore/Socket/FairQueue.hpp"
#include "QVNCore/Socket/SocketFile.hpp"
#include "platform/Descriptors.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qvn {

// How one server cuts requests out of the bytes that arrive.
struct SocketFraming {
    // A whole request in what has arrived so far; nothing while more may
    // come. Bytes before `fresh` were looked at before.
    std::function<std::optional<std::string>(std::string_view arrived, std::size_t fresh)> request;
    // What the end of the stream, a failed read or the request's time limit
    // makes of what arrived: a request, or nothing to close without a reply.
    std::function<std::optional<std::string>(std::string_view arrived)> requestAtEnd;
    // More than this many bytes without a whole request: `overLimitReply` is
    // sent, or the connection is closed when there is none.
    std::size_t requestLimit = 64 * 1024;
    std::optional<std::string> overLimitReply;
    // Sent to a peer of another account before anything is read; with none,
    // its connection is closed at once.
    std::optional<std::string> refusal;
};

struct UnixSocketServerOptions {
    // The whole request, counted from accept; bytes that trickle in do not
    // extend it, the time it waits for its turn to be read does.
    std::chrono::milliseconds requestTimeLimit{std::chrono::seconds(30)};
    // Connections still sending their request beyond which the oldest gives
    // way once past the admission grace; the descriptor limit may allow
    // fewer. None but that limit by default.
    std::size_t waitingConnections = SIZE_MAX;
    // How long a connection that has sent nothing, or a reply that has not
    // moved, is spared when another connection or request needs its room: a
    // client that sends at once and reads as the reply comes never waits
    // that long.
    std::chrono::milliseconds admissionGrace{200};
    // Bytes held for requests and replies not yet taken, beyond which no
    // request is read or worked on.
    std::size_t heldBytes = 16 * 1024 * 1024;
    // Requests worked on and not yet answered at once, which bounds what the
    // handlers make before their replies count against the budget. Further
    // whole requests wait for their clients' turns.
    std::size_t openRequests = 8;
    // A reply the client does not take; counted from the last bytes it took.
    std::chrono::milliseconds sendTimeout{std::chrono::seconds(30)};
    // Handlers running at once; further complete requests wait their turn.
    std::size_t workers = 16;
    // A socket a live process still serves at the path: a helper started
    // again takes over from the one before; the app never does.
    ServedSocket servedSocket = ServedSocket::replace;
    // Receives the one line an accept outage is worth, and the one that says
    // the descriptor limit leaves no room to serve (at start, or later).
    std::function<void(std::string_view message)> log;
    // accept4(2) as the server calls it (non-blocking); tests inject failures.
    std::function<int(int listenFd)> accept;
};

// Why a server did not start.
struct SocketStartFailure {
    enum class Kind { emptyPath, pathTooLong, occupied, system };
    Kind kind;
    // "it is a regular file, not a socket", "bind failed: Permission denied"
    std::string reason;
};

class UnixSocketServer {
public:
    // Turns one request into the bytes written back; empty bytes: the
    // connection is closed without a reply. Runs on a worker thread.
    using Handler = std::function<std::string(std::string request)>;
    // The reply to a request whose handler returned without one: called at
    // most once, from any thread, with bytes as a Handler returns them. One
    // that comes after stop(), or after the server is gone, is dropped.
    using LaterReply = std::function<void(std::string bytes)>;
    // As Handler, or nothing when it keeps `later` to answer with; its
    // worker is free from then on.
    using DeferringHandler = std::function<std::optional<std::string>(std::string request, LaterReply later)>;

    UnixSocketServer(std::string path, SocketFraming framing, Handler handler, UnixSocketServerOptions options);
    UnixSocketServer(std::string path, SocketFraming framing, DeferringHandler handler,
                     UnixSocketServerOptions options);
    // As stop().
    ~UnixSocketServer();
    UnixSocketServer(const UnixSocketServer&) = delete;
    UnixSocketServer& operator=(const UnixSocketServer&) = delete;

    // Binds and starts serving; nothing once listening, the failure
    // otherwise (the server then stays absent).
    std::optional<SocketStartFailure> start();

    // Ends serving at once and removes the socket file while it is still the
    // one this server bound. Safe to call more than once.
    void stop();

    static int systemAccept(int listenFd);

private:
    // `ready`: the request is whole and waits for its turn at a worker.
    enum class Stage { reading, ready, working, writing };
    // Whether a read comes from the connection's readiness, or is its turn
    // among the connections waiting to be read.
    enum class Read { whenReady, asItsTurn };
    struct Connection {
        platform::FileDescriptor fd;
        // Its client, in the rounds that share reading and the workers.
        std::uint64_t client = 0;
        Stage stage = Stage::reading;
        bool watched = false;
        std::chrono::steady_clock::time_point accepted;
        // Not read for now: it waits for its turn while the budget is spent.
        bool paused = false;
        std::chrono::steady_clock::time_point pausedAt;
        std::string arrived;
        // The whole request, while it waits for a worker.
        std::string request;
        // Of the budget: what arrived, the request waiting or at work, or
        // the reply.
        std::size_t held = 0;
        std::string outgoing;
        std::size_t sent = 0;
        // Reply bytes in the socket, not yet taken by the client, as last
        // seen; when it last took some, and whether it ever did.
        std::size_t untaken = 0;
        std::chrono::steady_clock::time_point takenAt;
        bool taken = false;
        // Of the request's time limit or the send time-out, by stage.
        std::chrono::steady_clock::time_point deadline;

        // Whether the deadline runs: not while the request waits for its
        // turn or is worked on.
        bool timed() const { return (stage == Stage::reading && !paused) || stage == Stage::writing; }
    };
    struct Completed {
        std::uint64_t id;
        std::string reply;
    };
    // Where replies wait for the serving thread. Shared with the workers and
    // with every LaterReply, which may outlive the server.
    struct Outbox {
        std::mutex mutex;
        bool stopping = false;
        std::vector<Completed> completed;
        platform::FileDescriptor wakeEvent;

        void deliver(std::uint64_t id, std::string bytes);
        void wake();
    };

    std::optional<SocketStartFailure> bindAndListen();
    void serve();
    void acceptAll();
    void pauseAccepting(int error);
    void resumeAccepting();
    ConnectionBounds bounds();
    bool makeRoom();
    void trimWaiting();
    std::optional<std::uint64_t> firstToGiveWay(std::chrono::milliseconds spared, bool partSent) const;
    void giveWay(std::uint64_t id);
    std::optional<std::uint64_t> longestStalledReply();
    void noteTaking(Connection& connection);
    void waitForRoom();
    void lookForRoomNow();
    void admit(int fd);
    // Moves the connection on, keeping the counts of each stage.
    void enter(Connection& connection, Stage next);
    void leave(const Connection& connection);
    void hold(Connection& connection, std::size_t bytes);
    bool budgetSpent() const { return heldBytes_ >= options_.heldBytes; }
    // Requests held back, to be read or worked on in their clients' turns.
    bool requestsWait() const { return !readTurns_.empty() || !workTurns_.empty(); }
    // Requests waiting for a worker hold their bytes, but never keep one from
    // starting: they could not give way to one another.
    bool takesWork() const {
        return working_ < options_.openRequests && heldBytes_ - readyBytes_ < options_.heldBytes;
    }
    void pauseReading(std::uint64_t id, Connection& connection);
    void resumeReading();
    void freeBudget();
    std::optional<std::uint64_t> oldestLongRequest() const;
    void readFrom(std::uint64_t id, Connection& connection, Read read);
    void endOfRequest(std::uint64_t id, Connection& connection);
    void dispatch(std::uint64_t id, Connection& connection, std::string request);
    void work(std::uint64_t id, Connection& connection, std::string request);
    void startWaitingWork();
    void reply(std::uint64_t id, Connection& connection, std::string bytes);
    void writeTo(std::uint64_t id, Connection& connection);
    void setWatch(std::uint64_t id, Connection& connection, std::uint32_t events);
    void close(std::uint64_t id);
    void takeCompleted();
    void expireTimeouts();
    int nextWaitMilliseconds() const;
    bool watch(int operation, std::uint64_t id, int fd, std::uint32_t events);
    bool stopping();

    const std::string path_;
    const SocketFraming framing_;
    const DeferringHandler handler_;
    const UnixSocketServerOptions options_;
    platform::FileDescriptor listening_;
    platform::FileDescriptor events_;
    std::optional<SocketFileIdentity> bound_;
    // Touched by the serving thread only. In order of acceptance.
    std::map<std::uint64_t, Connection> connections_;
    std::size_t waiting_ = 0;
    // Waiting connections beyond which the oldest gives way, as last counted.
    std::size_t waitingRoom_ = SIZE_MAX;
    std::size_t working_ = 0;
    std::size_t heldBytes_ = 0;
    // Of those, what the requests waiting for a worker hold.
    std::size_t readyBytes_ = 0;
    // Open connections by client.
    std::map<std::uint64_t, std::size_t> clientConnections_;
    // Connections waiting to be read while the budget is spent, and whole
    // requests waiting for a worker.
    FairQueue readTurns_;
    FairQueue workTurns_;
    // Descriptors the process holds besides the connections, as last
    // counted, and when to count them again.
    std::size_t ownDescriptors_ = 0;
    std::chrono::steady_clock::time_point ownRecount_;
    bool tooFewFiles_ = false;
    std::uint64_t nextId_ = 0;
    std::optional<std::chrono::steady_clock::time_point> acceptPausedUntil_;
    bool acceptFailing_ = false;
    const std::shared_ptr<Outbox> outbox_;
    std::thread serving_;
    // Last: its threads are joined before the members they use go away.
    WorkerPool workers_;
};

} // namespace qvn
