#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of real HTTP exchanges. It
// listens on a free port from construction on, answers every request with
// the one configured reply and closes the connection, and records what it
// was sent.

#include <atomic>
#include <utility>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvn::testing {

struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers; // in order, names as sent
    std::string body;
};

class LoopbackHttpServer {
public:
    // On `port` when given (a server that comes back where an earlier one
    // was), else on a free one.
    LoopbackHttpServer(int status, std::string body, int port = 0);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;
    int port() const { return port_; }
    std::vector<RecordedRequest> requests() const;

private:
    void serve();
    void answer(int connection);

    int listener_ = -1;
    int port_ = 0;
    int status_;
    std::string body_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

} // namespace qvn::testing
