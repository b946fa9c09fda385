#include "QVNCore/KeepAwake/HelperClient.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/SocketPeer.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/Support/ShownExcerpt.hpp"
#include "QVNCore/Support/SocketSend.hpp"
#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

namespace qvn {
namespace {

platform::FileDescriptor openSocket() {
    platform::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isOpen()) throw HelperError::socket(platform::errorText(errno));
    return socket;
}

void setTimeouts(int fd, double seconds) {
    const double whole = std::floor(seconds);
    const timeval timeout{static_cast<time_t>(whole), static_cast<suseconds_t>((seconds - whole) * 1'000'000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

void connectTo(int fd, const std::string& path) {
    const auto address = unixSocketAddress(path);
    if (!address) throw HelperError::socket("socket path too long");
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0) return;
    const int error = errno;
    if (error == ENOENT || error == ECONNREFUSED || error == ENXIO) throw HelperError::notRunning();
    throw HelperError::socket(platform::errorText(error));
}

void requireTrustedServer(int fd) {
    switch (checkPeer(fd, TrustedPeers::ownAccountOrRoot)) {
    case PeerCheck::trusted:
        return;
    case PeerCheck::otherAccount:
        throw HelperError::socket("helper socket is served by another user");
    case PeerCheck::unknown:
        throw HelperError::socket(platform::errorText(errno));
    }
}

[[noreturn]] void throwTransferError(int error) {
    if (error == EAGAIN || error == EWOULDBLOCK) throw HelperError::timeout();
    throw HelperError::socket(platform::errorText(error));
}

void sendRequest(int fd, std::string_view bytes) {
    if (!sendAll(fd, bytes)) throwTransferError(errno);
}

// A reply or detail is kept, and shown, as at most this many characters: the
// user reads a line, not whatever a peer sent.
constexpr std::size_t kShownReplyCharacters = 300;

// The helper's replies are a word, a flag or a failed command's one-line
// complaint; of a peer that writes more, only this much is read and the rest
// left unread, so that no reply grows into memory or into a text on screen.
constexpr std::size_t kMaxReplyBytes = 4096;

struct Reply {
    std::string bytes;
    // More came than was read.
    bool cut = false;
};

// Takes what has arrived without waiting for more; true once the peer has
// hung up and everything it wrote is in `reply`, or once the reply is cut.
bool takeArrived(int fd, Reply& reply) {
    std::array<char, kMaxReplyBytes + 1> chunk;
    for (;;) {
        const std::size_t room = kMaxReplyBytes + 1 - reply.bytes.size();
        const ssize_t count = platform::retryAfterSignal([&] { return ::recv(fd, chunk.data(), room, MSG_DONTWAIT); });
        if (count == 0) return true;
        if (count < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            throw HelperError::socket(platform::errorText(errno));
        }
        reply.bytes.append(chunk.data(), static_cast<std::size_t>(count));
        if (reply.bytes.size() > kMaxReplyBytes) {
            reply.bytes.resize(kMaxReplyBytes);
            reply.cut = true;
            return true;
        }
    }
}

// How long the first wait is for the hang-up alone (see receiveReply).
constexpr int kHangUpOnlyMilliseconds = 200;

// Whether `events` came on `fd` within `milliseconds`.
bool awaitEvents(int fd, short events, int milliseconds) {
    pollfd watched{fd, events, 0};
    const int ready = platform::retryAfterSignal([&] { return ::poll(&watched, 1, milliseconds); });
    if (ready < 0) throw HelperError::socket(platform::errorText(errno));
    return ready > 0;
}

// The helper writes its one short reply and hangs up at once, and a reply
// that fits in the socket is there whole when the hang-up comes: the first
// wait is for the hang-up alone, so such an exchange wakes this thread once
// (a wait that also woke for data would mostly wake again for the hang-up
// right after). A peer whose reply does not fit cannot hang up before it is
// read, so after that first short wait the reply is read as the bytes come.
// The whole reply must come within `seconds`, so a peer that trickles bytes
// cannot hold the exchange past its time-out.
Reply receiveReply(int fd, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto timeout = static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 0.0, 3'600'000.0));
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    const int hangUpOnly = std::min(timeout, kHangUpOnlyMilliseconds);
    Reply reply;
    if (awaitEvents(fd, POLLRDHUP, hangUpOnly) && takeArrived(fd, reply)) return reply;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (!awaitEvents(fd, POLLIN | POLLRDHUP, static_cast<int>(std::max<decltype(left)>(left, 0)))) {
            throw HelperError::timeout();
        }
        if (takeArrived(fd, reply)) return reply;
    }
}

bool isDetailPadding(std::string_view text) { return text.starts_with(':') || text.ends_with(':'); }

// What follows "ERR", without colons and white space at either end.
std::string errorDetail(std::string_view afterErr) {
    std::string detail = trimWhitespaceAndNewlines(afterErr);
    while (isDetailPadding(detail)) {
        if (detail.starts_with(':')) detail.erase(0, 1);
        if (detail.ends_with(':')) detail.pop_back();
        detail = trimWhitespaceAndNewlines(detail);
    }
    return detail;
}

// The reply of `sending`, read as a flag.
Task<bool> flagOf(Task<std::string> sending) {
    const std::string reply = co_await std::move(sending);
    co_return HelperClient::parseFlag(reply);
}

// A cut reply reads as what came of it, its last character perhaps cut in
// two, and is never a result.
std::string interpret(const Reply& reply) {
    // The helper answers every command, so a connection closed without a
    // word means it died on the way (a switch it may or may not have made).
    if (reply.bytes.empty()) throw HelperError::noReply();
    const std::optional<std::string> text =
        reply.cut ? std::optional(decodeUtf8Lossy(reply.bytes)) : decodeUtf8Strict(reply.bytes);
    if (!text) throw HelperError::invalidResponse("<non-UTF-8>");
    const std::string trimmed = trimWhitespaceAndNewlines(*text);
    const std::string more = reply.cut ? "…" : "";
    if (!trimmed.starts_with("ERR")) {
        if (reply.cut) throw HelperError::invalidResponse(trimmed + more);
        return trimmed;
    }
    const std::string detail = errorDetail(std::string_view(trimmed).substr(3));
    throw HelperError::command(detail.empty() ? "Quorvane helper rejected the command." : detail + more);
}

} // namespace

HelperError::HelperError(Kind kind, std::string payload, const std::string& description)
    : std::runtime_error(description), kind_(kind), payload_(std::move(payload)) {}

HelperError HelperError::invalidResponse(std::string reply) {
    std::string shown = shownExcerpt(reply, kShownReplyCharacters);
    const std::string description = "Unexpected helper response: " + shown;
    return {Kind::invalidResponse, std::move(shown), description};
}

HelperError HelperError::command(std::string detail) {
    std::string shown = shownExcerpt(detail, kShownReplyCharacters);
    const std::string description = shown;
    return {Kind::command, std::move(shown), description};
}

HelperError HelperError::socket(std::string reason) {
    const std::string description = "Helper socket error: " + reason;
    return {Kind::socket, std::move(reason), description};
}

HelperError HelperError::notRunning() {
    return {Kind::notRunning, {}, "Quorvane helper is not running. Open the app to install or repair it."};
}

HelperError HelperError::noReply() {
    return {Kind::noReply, {}, "Quorvane helper closed the connection without a reply."};
}

HelperError HelperError::timeout() { return {Kind::timeout, {}, "Quorvane helper timed out."}; }

HelperClient::HelperClient(MainExecutor& executor, std::string socketPath, double timeoutSeconds)
    : executor_(&executor), socketPath_(std::move(socketPath)), timeout_(timeoutSeconds),
      sendOrder_(std::make_shared<TurnOrder>()) {}

// Named locals rather than temporaries inside the co_await expressions:
// GCC 12 destroys some such temporaries twice. The turn is taken here, on
// the caller's thread, where the order of the sends is known.
Task<std::string> HelperClient::send(std::string command) {
    auto work = [client = *this, command = std::move(command), turn = TurnOrder::take(sendOrder_)]() mutable {
        turn.wait();
        platform::FileDescriptor socket = sendHelperRequest(client.socketPath_, command, client.timeout_);
        turn.pass();
        return receiveHelperReply(socket.get(), client.timeout_);
    };
    std::string reply = co_await offMain(*executor_, std::move(work));
    co_return reply;
}

Task<bool> HelperClient::sleepDisabled() { return flagOf(send("STATUS")); }

Task<bool> HelperClient::lowPowerMode() { return flagOf(send("LOWPOWER_STATUS")); }

HelperFlags HelperClient::readFlags() const {
    const bool sleepDisabled = parseFlag(exchange("STATUS"));
    return HelperFlags{sleepDisabled, parseFlag(exchange("LOWPOWER_STATUS"))};
}

platform::FileDescriptor sendHelperRequest(const std::string& socketPath, std::string_view command,
                                           double timeoutSeconds) {
    platform::FileDescriptor socket = openSocket();
    setTimeouts(socket.get(), timeoutSeconds);
    connectTo(socket.get(), socketPath);
    requireTrustedServer(socket.get());
    sendRequest(socket.get(), command);
    ::shutdown(socket.get(), SHUT_WR);
    return socket;
}

std::string receiveHelperReply(int socket, double timeoutSeconds) {
    return interpret(receiveReply(socket, timeoutSeconds));
}

std::string helperExchange(const std::string& socketPath, std::string_view command, double timeoutSeconds) {
    const platform::FileDescriptor socket = sendHelperRequest(socketPath, command, timeoutSeconds);
    return receiveHelperReply(socket.get(), timeoutSeconds);
}

std::string HelperClient::exchange(std::string_view command) const {
    return helperExchange(socketPath_, command, timeout_);
}

bool HelperClient::parseFlag(std::string_view reply) {
    const std::string trimmed = trimWhitespaceAndNewlines(reply);
    if (trimmed == "1") return true;
    if (trimmed == "0") return false;
    throw HelperError::invalidResponse(std::string(reply));
}

} // namespace qvn
