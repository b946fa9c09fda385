/*
 * Switches between idle, timed and forever by replacing the whole engine value, so no field of an
 * earlier session survives. Starting sets lastTick, from which advance() then measures. A timed
 * session that runs out ends through stop().
 */
#include "QVNCore/KeepAwake/SessionEngine.hpp"

#include <algorithm>

namespace qvn {

void SessionEngine::startTimed(std::int64_t seconds, WallTime now) {
    if (seconds < 1) {
        startForever(now);
        return;
    }
    *this = {SessionKind::timed, seconds, seconds, now};
}

void SessionEngine::startForever(WallTime now) { *this = {SessionKind::forever, -1, 0, now}; }

void SessionEngine::stop() { *this = {}; }

void SessionEngine::restore(bool isAwake, std::int64_t persistedRemaining, std::int64_t persistedTotal, WallTime now) {
    if (!isAwake || persistedRemaining == 0) {
        stop();
    } else if (persistedRemaining < 0) {
        startForever(now);
    } else {
        *this = {SessionKind::timed, persistedRemaining, std::max(persistedTotal, persistedRemaining), now};
    }
}

bool SessionEngine::advance(WallTime now) {
    if (kind == SessionKind::idle) return false;
    if (!lastTick) {
        lastTick = now;
        return false;
    }
    // Truncates toward zero: 2.7 s gives 2, lastTick moves 2 s and 0.7 s is left for later.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *lastTick);
    // Also a clock that went backwards: nothing counts until it catches up.
    if (elapsed.count() < 1) return false;
    *lastTick += elapsed;
    // Leaves only after lastTick has moved; remaining must stay -1.
    if (kind == SessionKind::forever) return false;
    remaining -= elapsed.count();
    if (remaining >= 1) return false;
    stop();
    return true;
}

} // namespace qvn
