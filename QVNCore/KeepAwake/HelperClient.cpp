#include "QVNCore/KeepAwake/HelperClient.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/SocketPeer.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/Support/SocketSend.hpp"
#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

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

// The helper writes its one short reply and hangs up at once. Waiting for the
// hang-up alone (data arriving does not end this wait) and then reading what
// came wakes the thread once per exchange, where reading as the bytes arrive
// wakes it for the reply and again for its end.
void awaitHangUp(int fd, double seconds) {
    pollfd watched{fd, POLLRDHUP, 0};
    const auto milliseconds = static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 0.0, 3'600'000.0));
    const int ready = platform::retryAfterSignal([&] { return ::poll(&watched, 1, milliseconds); });
    if (ready == 0) throw HelperError::timeout();
    if (ready < 0) throw HelperError::socket(platform::errorText(errno));
}

std::string readReply(int fd) {
    std::string reply;
    if (const int error = platform::readToEnd(fd, reply); error != 0) throwTransferError(error);
    return reply;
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

std::string interpret(std::string_view bytes) {
    // The helper answers every command, so a connection closed without a
    // word means it died on the way (a switch it may or may not have made).
    if (bytes.empty()) throw HelperError::noReply();
    const auto text = decodeUtf8Strict(bytes);
    if (!text) throw HelperError::invalidResponse("<non-UTF-8>");
    std::string reply = trimWhitespaceAndNewlines(*text);
    if (!reply.starts_with("ERR")) return reply;
    const std::string detail = errorDetail(std::string_view(reply).substr(3));
    throw HelperError::command(detail.empty() ? "Quorvane helper rejected the command." : detail);
}

} // namespace

HelperError::HelperError(Kind kind, std::string payload, const std::string& description)
    : std::runtime_error(description), kind_(kind), payload_(std::move(payload)) {}

HelperError HelperError::invalidResponse(std::string reply) {
    const std::string description = "Unexpected helper response: " + reply;
    return {Kind::invalidResponse, std::move(reply), description};
}

HelperError HelperError::command(std::string detail) {
    const std::string description = detail;
    return {Kind::command, std::move(detail), description};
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
    : executor_(&executor), socketPath_(std::move(socketPath)), timeout_(timeoutSeconds) {}

// Named locals rather than temporaries inside the co_await expressions:
// GCC 12 destroys some such temporaries twice.
Task<std::string> HelperClient::send(std::string command) {
    auto work = [client = *this, command = std::move(command)] { return client.exchange(command); };
    std::string reply = co_await offMain(*executor_, std::move(work));
    co_return reply;
}

Task<bool> HelperClient::sleepDisabled() { return flagOf(send("STATUS")); }

Task<bool> HelperClient::lowPowerMode() { return flagOf(send("LOWPOWER_STATUS")); }

HelperFlags HelperClient::readFlags() const {
    const bool sleepDisabled = parseFlag(exchange("STATUS"));
    return HelperFlags{sleepDisabled, parseFlag(exchange("LOWPOWER_STATUS"))};
}

std::string helperExchange(const std::string& socketPath, std::string_view command, double timeoutSeconds) {
    const platform::FileDescriptor socket = openSocket();
    setTimeouts(socket.get(), timeoutSeconds);
    connectTo(socket.get(), socketPath);
    requireTrustedServer(socket.get());
    sendRequest(socket.get(), command);
    ::shutdown(socket.get(), SHUT_WR);
    awaitHangUp(socket.get(), timeoutSeconds);
    return interpret(readReply(socket.get()));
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
