#pragma once
// The session as the store publishes it to its owner.

#include "QVNCore/KeepAwake/SessionKind.hpp"

#include <cstdint>

namespace qvn {

struct SessionSnapshot {
    SessionKind kind = SessionKind::idle;
    std::int64_t remaining = 0;      // seconds; -1 for a forever session
    std::int64_t totalDuration = 0;  // seconds; 0 unless timed

    bool isActive() const { return kind != SessionKind::idle; }
    bool forever() const { return kind == SessionKind::forever; }

    bool operator==(const SessionSnapshot&) const = default;
};

} // namespace qvn
