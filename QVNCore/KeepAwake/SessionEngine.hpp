#pragma once
// The countdown of a keep-awake session, without any input or output.
// It counts whole seconds of the clock rather than calls, so late or missed
// ticks do not change its pace.

#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <chrono>
#include <cstdint>
#include <optional>

namespace qvn {

using WallTime = std::chrono::system_clock::time_point;

struct SessionEngine {
    SessionKind kind = SessionKind::idle;
    std::int64_t remaining = 0;
    std::int64_t totalDuration = 0;
    // Elapsed time has been counted up to here.
    std::optional<WallTime> lastTick;

    SessionSnapshot snapshot() const { return {kind, remaining, totalDuration}; }
    bool isActive() const { return kind != SessionKind::idle; }

    // Below 1 second gives a forever session.
    void startTimed(std::int64_t seconds, WallTime now);
    void startForever(WallTime now);
    void stop();
    // From the persisted keys; time spent while the app was not running is
    // not counted.
    void restore(bool isAwake, std::int64_t remaining, std::int64_t totalDuration, WallTime now);

    // Counts the whole seconds elapsed since lastTick and carries the rest
    // of a second into the next call. True exactly when a timed session has
    // just run out (the engine is then idle).
    bool advance(WallTime now);

    bool operator==(const SessionEngine&) const = default;
};

} // namespace qvn
