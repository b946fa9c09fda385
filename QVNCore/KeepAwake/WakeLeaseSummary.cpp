/*
 * Sorts the unexpired intents into those that hold the Mac awake, those waiting for the user and
 * those waiting for a resource. summarize() builds the three lists, and the constructor derives
 * the flag from the first.
 */
#include "QVNCore/KeepAwake/WakeLeaseSummary.hpp"

#include "QVNCore/Support/TimeCodec.hpp"

#include <algorithm>

namespace qvn {

// The flag reads holders_, not the moved-from parameter, and depends on holders_ being declared
// before it.
WakeLeaseSummary::WakeLeaseSummary(std::vector<AgentIntent> holders, std::vector<AgentIntent> waitingForUser,
                                   std::vector<AgentIntent> waitingForResource)
    : holders_(std::move(holders)), shouldKeepAwake_(!holders_.empty()), waitingForUser_(std::move(waitingForUser)),
      waitingForResource_(std::move(waitingForResource)) {}

namespace WakeLease {

WakeLeaseSummary summarize(const std::vector<AgentIntent>& intents, std::chrono::system_clock::time_point now) {
    // Taken once, so all intents are judged against the same second.
    const std::int64_t seconds = wholeSecondsSince1970(secondsSince1970(now));
    std::vector<AgentIntent> holders;
    std::vector<AgentIntent> waitingForUser;
    std::vector<AgentIntent> waitingForResource;
    for (const AgentIntent& intent : intents) {
        if (intent.isExpired(seconds)) continue;
        const bool running = intent.state == AgentTaskState::running;
        const bool waitsForResource = intent.state == AgentTaskState::waitingResource;
        // A resource-waiting task with a wake lease lands in two lists, as holder and as waiting.
        if (intent.wakeLease && (running || waitsForResource)) holders.push_back(intent);
        if (intent.state == AgentTaskState::waitingUser) waitingForUser.push_back(intent);
        if (waitsForResource) waitingForResource.push_back(intent);
    }
    for (auto* list : {&holders, &waitingForUser, &waitingForResource}) {
        // Intents that listedBefore() ranks equal keep their input order.
        std::stable_sort(list->begin(), list->end(), listedBefore);
    }
    return WakeLeaseSummary(std::move(holders), std::move(waitingForUser), std::move(waitingForResource));
}

} // namespace WakeLease

} // namespace qvn
