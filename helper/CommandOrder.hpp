#pragma once
// The order in which qvn-helper carries out what it is asked. Requests come
// in one at a time, in the order the server took them. A switch (sleep, Low
// Power Mode, sleep now) starts only once everything that came before it
// has ended, and nothing that comes after it starts before it has ended, so
// a later ENABLE never runs before or beside an earlier DISABLE, however
// long the daemon was held up in between. Readings change nothing: they run
// beside each other, after the switches before them.
//
// The daemon serves peers of its own account only, so one order holds for
// everything it serves.

#include "QVNCore/Async/WorkerPool.hpp"
#include "QVNCore/Socket/UnixSocketServer.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace qvn::helper {

class CommandOrder {
public:
    // Each command ends after limitSeconds.
    explicit CommandOrder(double limitSeconds);
    CommandOrder(const CommandOrder&) = delete;
    CommandOrder& operator=(const CommandOrder&) = delete;

    // Called for each request in turn, never for two at once: the reply,
    // or nothing when the request is a reading that answers through
    // `later`. A switch blocks until it has run.
    std::optional<std::string> take(const std::string& request, UnixSocketServer::LaterReply later);

private:
    void waitForReadings();
    void readingEnded();

    const double limitSeconds_;
    std::mutex mutex_;
    std::condition_variable readingsEnded_;
    std::size_t readings_ = 0;
    // Last: its threads end before what they use goes away.
    WorkerPool readers_;
};

} // namespace qvn::helper
