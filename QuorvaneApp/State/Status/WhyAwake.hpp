#pragma once
// The Status tab's "Awake because" card: the user's own session, a lease
// that was wanted but refused, the agents that hold the lease and those that
// wait, in sections with the dividers between them, and whether "Sleep now"
// has anything to end. Row titles and details are data, shown verbatim.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"
#include "QVNCore/KeepAwake/WakeLeaseSummary.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

struct LeaseRow {
    // The intent's id; empty for the session and the refusal.
    std::string id;
    std::string_view icon;
    Srgb tint;
    std::string title;
    std::string detail;

    bool operator==(const LeaseRow&) const = default;
};

struct WhyAwakeSection {
    bool dividerAbove = false;
    std::optional<UIText> label;
    std::vector<LeaseRow> rows;

    bool operator==(const WhyAwakeSection&) const = default;
};

struct WhyAwakeView {
    bool sleepNowEnabled = false;
    std::vector<WhyAwakeSection> sections;
    // Shown while no agent holds the lease.
    std::optional<UIText> noLeases;

    bool operator==(const WhyAwakeView&) const = default;
};

struct WhyAwakeInputs {
    SessionSnapshot session;
    bool agentLeaseActive = false;
    WakeLeaseSummary leaseSummary;
    std::optional<std::string> leaseRejectionReason;
    std::chrono::system_clock::time_point now;
};

WhyAwakeView whyAwakeView(const WhyAwakeInputs& inputs);

// "42s", "25m", "2h 1m", "24h"; a negative count reads 0s.
std::string compactRemaining(std::int64_t seconds);

// "Running · 25m left · build and test": the state, the time left (a sum
// beyond the 64-bit range reads as a very long time) and the reason when
// there is one.
std::string leaseDetail(const AgentIntent& intent, std::chrono::system_clock::time_point now);

// "Until you stop it" for a forever session, else the time left.
std::string sessionRemainingText(const SessionSnapshot& session);

// The refusal's reason, or the helper's silence when there is none.
std::string rejectionText(const std::optional<std::string>& reason);

} // namespace qvn
