#pragma once
// Which agent tasks keep the Mac awake and which wait, decided afresh from
// the declarations and the time on every call.

#include "QVNCore/Agents/AgentIntent.hpp"

#include <chrono>
#include <vector>

namespace qvn {

class WakeLeaseSummary {
public:
    WakeLeaseSummary() = default;
    // The flag follows the holders, so that no summary can disagree with them.
    WakeLeaseSummary(std::vector<AgentIntent> holders, std::vector<AgentIntent> waitingForUser,
                     std::vector<AgentIntent> waitingForResource);

    const std::vector<AgentIntent>& holders() const { return holders_; }
    bool shouldKeepAwake() const { return shouldKeepAwake_; }
    const std::vector<AgentIntent>& waitingForUser() const { return waitingForUser_; }
    const std::vector<AgentIntent>& waitingForResource() const { return waitingForResource_; }

    // Callers publish a summary only when it differs from the last one.
    bool operator==(const WakeLeaseSummary&) const = default;

private:
    std::vector<AgentIntent> holders_;
    bool shouldKeepAwake_ = false;
    std::vector<AgentIntent> waitingForUser_;
    std::vector<AgentIntent> waitingForResource_;
};

namespace WakeLease {

// Only live intents count. A running or resource-waiting task with a wake
// lease holds it; a task waiting for the user never does, since nothing
// happens until the user comes back. The same intent given twice counts
// twice. Each list is ordered like the intents file.
WakeLeaseSummary summarize(const std::vector<AgentIntent>& intents, std::chrono::system_clock::time_point now);

} // namespace WakeLease

} // namespace qvn
