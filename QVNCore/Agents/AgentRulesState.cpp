/*
 * Derives a session row's mode, task state and wake lease from its optional rule match and
 * declaration on each call, so the answers follow those two fields without being stored.
 */
#include "QVNCore/Agents/AgentRulesState.hpp"

namespace qvn {

std::optional<RuleMode> AgentRulesState::SessionRow::effectiveMode() const {
    if (match) return match->mode;
    if (declaration) return declaration->mode;
    return std::nullopt;
}

AgentTaskState AgentRulesState::SessionRow::taskState() const {
    return declaration ? declaration->state : AgentTaskState::running;
}

bool AgentRulesState::SessionRow::holdsWakeLease() const {
    if (!declaration || !declaration->wakeLease) return false;
    return declaration->state == AgentTaskState::running || declaration->state == AgentTaskState::waitingResource;
}

} // namespace qvn
