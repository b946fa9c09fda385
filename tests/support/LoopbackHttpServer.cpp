/*
 * Serves one fixed reply over plain sockets. The constructor listens before it starts the thread,
 * so a client can connect as soon as it returns. The thread takes one connection at a time, reads
 * a whole request, records it under the mutex and only then replies, so a test that has the reply
 * finds its request in requests(). The destructor sets a flag the thread checks between
 * connections, joins, and closes the listener last.
 */
#include "support/LoopbackHttpServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace qvn::testing {
namespace {

constexpr int kPollMilliseconds = 50;
constexpr int kReadPatienceMilliseconds = 5000;

// 24 characters hold the 20 digits of the largest 64-bit value, so to_chars has room and its end
// pointer marks the text's end.
std::string decimal(std::size_t value) {
    std::array<char, 24> digits{};
    return std::string(digits.data(), std::to_chars(digits.begin(), digits.end(), value).ptr);
}

// Reads more into `buffer`; false at the end, an error or a silent peer.
bool readMore(int connection, std::string& buffer) {
    pollfd watched{connection, POLLIN, 0};
    // The limit starts anew with each call: it bounds the peer's silence, not the time a whole
    // request takes.
    if (::poll(&watched, 1, kReadPatienceMilliseconds) <= 0) return false;
    std::array<char, 4096> chunk{};
    const ssize_t got = ::recv(connection, chunk.data(), chunk.size(), 0);
    if (got <= 0) return false;
    buffer.append(chunk.data(), static_cast<std::size_t>(got));
    return true;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Fills everything but the body from the head (request line and headers).
RecordedRequest parseHead(std::string_view head) {
    RecordedRequest request;
    std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = std::string(requestLine.substr(0, firstSpace));
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
    // characters from 4 on.
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    while (lineEnd != std::string_view::npos && lineEnd + 2 < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view line = head.substr(start, lineEnd - start);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        request.headers.emplace_back(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return request;
}

std::size_t contentLength(const RecordedRequest& request) {
    for (const auto& [name, value] : request.headers) {
        // Names are kept as sent, so case is ignored here. The first match decides, and a value
        // that is no number counts as 0.
        if (::strcasecmp(name.c_str(), "Content-Length") != 0) continue;
        std::size_t length = 0;
        std::from_chars(value.data(), value.data() + value.size(), length);
        return length;
    }
    return 0;
}

void sendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would by
        // default end the whole test process.
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(int status, std::string body, int port)
    : status_(status), body_(std::move(body)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    // Lets a server bind a port whose earlier connections still linger in TIME_WAIT.
    if (listener_ >= 0) ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    // With port 0 the kernel picks a free one at bind, and getsockname writes it back into
    // `address`.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error(std::string("loopback server: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    // Started last, as serve() needs the listener and a throw above must not leave a running
    // thread behind.
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    // An idle thread sees the flag within one poll of 50 ms; one reading from a silent client
    // first waits out that read.
    thread_.join();
    ::close(listener_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + decimal(static_cast<std::size_t>(port_)) + path;
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    const std::lock_guard guard(mutex_);
    return requests_;
}

void LoopbackHttpServer::serve() {
    while (!stopping_) {
        pollfd watched{listener_, POLLIN, 0};
        if (::poll(&watched, 1, kPollMilliseconds) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void LoopbackHttpServer::answer(int connection) {
    std::string buffer;
    std::size_t headEnd = std::string::npos;
    // The whole buffer is searched after each read, so a blank line split between two reads is
    // still found.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        // A request cut short is neither recorded nor answered.
        if (!readMore(connection, buffer)) return;
    }
    // The two extra characters keep the last line's own "\r\n". "GET /a HTTP/1.1" without headers
    // has headEnd 15 and a head of 17, where parseHead's loop stops at once.
    RecordedRequest request = parseHead(std::string_view(buffer).substr(0, headEnd + 2));
    const std::size_t bodyStart = headEnd + 4;
    const std::size_t length = contentLength(request);
    while (buffer.size() < bodyStart + length) {
        if (!readMore(connection, buffer)) return;
    }
    request.body = buffer.substr(bodyStart, length);
    {
        // The lock ends before the reply is sent, so a slow client doesn't hold up requests().
        const std::lock_guard guard(mutex_);
        requests_.push_back(std::move(request));
    }
    sendAll(connection, "HTTP/1.1 " + decimal(static_cast<std::size_t>(status_)) + " Answer\r\nContent-Type: " +
                            "application/json\r\nContent-Length: " + decimal(body_.size()) +
                            "\r\nConnection: close\r\n\r\n" + body_);
}

} // namespace qvn::testing
