#include "helper/HelperServer.hpp"

#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/HomeFolder.hpp"
#include "helper/HelperConnection.hpp"
#include "helper/HelperLog.hpp"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace qvn::helper {
namespace {

// Requests are handed over one at a time, in the order they were taken,
// and the command order runs them from there.
constexpr std::size_t kHandingOver = 1;
// Requests held back for this cap are let in again one process at a time in
// turn, each process's in the order they came, so the command order still
// sees a process's switches as it sent them. A cap well above what the app
// and its bridges have open at once keeps theirs from being held back at
// all. Each request is 64 KiB at most, so the byte budget still bounds what
// they hold.
constexpr std::size_t kOpenRequests = 64;
constexpr std::chrono::seconds kSocketTimeout{30};

std::string decimal(long value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::filesystem::path pidFilePath() { return homeFolder() / ".qvn" / "qvn-helper.pid"; }

UnixSocketServerOptions serverOptions() {
    UnixSocketServerOptions options;
    options.requestTimeLimit = kSocketTimeout;
    options.sendTimeout = kSocketTimeout;
    options.workers = kHandingOver;
    options.openRequests = kOpenRequests;
    options.log = [](std::string_view message) { log(message); };
    return options;
}

std::string describe(const SocketStartFailure& failure, const std::string& path) {
    switch (failure.kind) {
    case SocketStartFailure::Kind::pathTooLong:
        return failure.reason + ": " + path;
    case SocketStartFailure::Kind::occupied:
        return "not removing " + path + ": " + failure.reason;
    case SocketStartFailure::Kind::emptyPath:
    case SocketStartFailure::Kind::system:
        break;
    }
    return failure.reason;
}

} // namespace

HelperServer::HelperServer(std::string socketPath, bool isDefaultPath, double commandLimitSeconds)
    : socketPath_(socketPath), isDefaultPath_(isDefaultPath), order_(commandLimitSeconds),
      server_(std::move(socketPath), helperFraming(),
              UnixSocketServer::DeferringHandler([this](std::string request, UnixSocketServer::LaterReply later) {
                  return order_.take(request, std::move(later));
              }),
              serverOptions()) {}

bool HelperServer::start() {
    if (const auto failure = server_.start()) {
        log(describe(*failure, socketPath_));
        return false;
    }
    if (isDefaultPath_) writePidFile();
    log("listening on " + socketPath_ + ", pid " + decimal(::getpid()));
    return true;
}

void HelperServer::writePidFile() const {
    const auto path = pidFilePath();
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    try {
        writeFileAtomically(path, decimal(::getpid()));
    } catch (const std::system_error&) {
        // The daemon serves without a pid file.
    }
}

void HelperServer::stop() {
    server_.stop();
    if (isDefaultPath_) {
        std::error_code ignored;
        std::filesystem::remove(pidFilePath(), ignored);
    }
}

} // namespace qvn::helper
