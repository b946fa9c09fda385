/*
 * Builds the session id from root pid and start second, so a pid reused in a later second gets
 * another id.
 */
#include "QVNCore/Agents/AgentSession.hpp"

#include "QVNCore/Support/TimeCodec.hpp"

namespace qvn {

std::string AgentSession::identifier(pid_t rootPid,
                                     std::optional<std::chrono::system_clock::time_point> startedAt) {
    // Pid 412 started 100.9 seconds after 1970 gives 412:100.
    const std::int64_t seconds = startedAt ? wholeSecondsSince1970(secondsSince1970(*startedAt)) : 0;
    return std::to_string(rootPid) + ":" + std::to_string(seconds);
}

} // namespace qvn
