#include "helper/CommandOrder.hpp"

#include "helper/HelperConnection.hpp"

#include <chrono>
#include <system_error>
#include <utility>

namespace qvn::helper {
namespace {

// Readings at once; the requests the server takes at a time bound them
// anyway. Threads a burst leaves idle end after a while.
constexpr std::size_t kReaders = 16;
constexpr std::chrono::seconds kReaderIdleLimit{5};

// A command that reports a value only reads `pmset -g`.
bool onlyReads(const HelperCommand& command) { return command.reportedKey.has_value(); }

} // namespace

CommandOrder::CommandOrder(double limitSeconds) : limitSeconds_(limitSeconds), readers_(kReaders, kReaderIdleLimit) {}

std::optional<std::string> CommandOrder::take(const std::string& request, UnixSocketServer::LaterReply later) {
    const std::optional<HelperCommand> command = requestedCommand(request);
    if (!command) return "ERR";
    if (!onlyReads(*command)) {
        waitForReadings();
        return runCommand(*command, limitSeconds_);
    }
    {
        const std::lock_guard lock(mutex_);
        ++readings_;
    }
    try {
        readers_.submit([this, command = *command, later = std::move(later)] {
            later(runCommand(command, limitSeconds_));
            readingEnded();
        });
    } catch (const std::system_error&) {
        // No thread to read on: this one reads, in its turn all the same.
        readingEnded();
        return runCommand(*command, limitSeconds_);
    }
    return std::nullopt;
}

void CommandOrder::waitForReadings() {
    std::unique_lock lock(mutex_);
    readingsEnded_.wait(lock, [this] { return readings_ == 0; });
}

void CommandOrder::readingEnded() {
    {
        const std::lock_guard lock(mutex_);
        --readings_;
    }
    readingsEnded_.notify_all();
}

} // namespace qvn::helper
