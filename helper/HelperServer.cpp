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

// Enough for bursts of concurrent requests, each mostly waiting on a child;
// further complete requests wait for a free worker.
constexpr std::size_t kWorkerThreads = 64;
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
    options.workers = kWorkerThreads;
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
    : socketPath_(socketPath), isDefaultPath_(isDefaultPath),
      server_(std::move(socketPath), helperFraming(),
              [commandLimitSeconds](const std::string& request) { return replyTo(request, commandLimitSeconds); },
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
