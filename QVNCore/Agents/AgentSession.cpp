#include "QVNCore/Agents/AgentSession.hpp"

namespace qvn {

std::string AgentSession::identifier(pid_t rootPid,
                                     std::optional<std::chrono::system_clock::time_point> startedAt) {
    std::int64_t seconds = 0;
    if (startedAt) {
        seconds = std::chrono::duration_cast<std::chrono::seconds>(startedAt->time_since_epoch()).count();
    }
    return std::to_string(rootPid) + ":" + std::to_string(seconds);
}

} // namespace qvn
