/*
 * Builds the card from one set of inputs, keeping nothing between calls. whyAwakeView appends
 * sections in a fixed order, from the user's session down to agents waiting for local work, and
 * leaves out those with nothing to show. Agent rows pass through intentRows and leaseDetail, and
 * their times count from the same inputs.now, so the rows of one card agree with each other.
 */
#include "QuorvaneApp/State/Status/WhyAwake.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"

#include <algorithm>

namespace qvn {
namespace {

constexpr std::string_view kJoin = " · ";

std::vector<LeaseRow> intentRows(const std::vector<AgentIntent>& intents, std::string_view icon, Srgb tint,
                                 std::chrono::system_clock::time_point now) {
    std::vector<LeaseRow> rows;
    for (const AgentIntent& intent : intents) {
        // The row keeps a view of the icon name, not a copy, so callers must pass text that
        // outlives the row; the literals given to symbolName below do.
        rows.push_back({intent.id, icon, tint, intent.targetSummary(), leaseDetail(intent, now)});
    }
    return rows;
}

// Waiting for local work, without the intents that also hold the lease.
std::vector<AgentIntent> waitingNotHolding(const WakeLeaseSummary& summary) {
    std::vector<AgentIntent> waiting;
    for (const AgentIntent& intent : summary.waitingForResource()) {
        // Intents are matched by id alone. One found in both lists is dropped here and so appears
        // once, among the holders.
        const bool holds = std::ranges::any_of(summary.holders(),
                                               [&](const AgentIntent& holder) { return holder.id == intent.id; });
        if (!holds) waiting.push_back(intent);
    }
    return waiting;
}

} // namespace

std::string compactRemaining(std::int64_t seconds) {
    const std::int64_t m = std::max<std::int64_t>(seconds, 0);
    if (m <= 59) return std::to_string(m) + "s";
    // Division drops the remainder: 119 seconds read "1m" and 3599 read "59m".
    if (m <= 3599) return std::to_string(m / 60) + "m";
    const std::int64_t hours = m / 3600;
    // Minutes past the full hours: 7260 seconds are 121 minutes, 121 % 60 is 1, giving "2h 1m".
    // For 86400 the result is 0 and the minutes are left out, giving "24h"; 3659 likewise reads
    // "1h".
    const std::int64_t minutes = (m / 60) % 60;
    return std::to_string(hours) + "h" + (minutes == 0 ? "" : " " + std::to_string(minutes) + "m");
}

std::string leaseDetail(const AgentIntent& intent, std::chrono::system_clock::time_point now) {
    std::string detail(displayName(intent.state));
    detail += kJoin;
    detail += compactRemaining(intent.remainingSeconds(now)) + " left";
    // An absent and an empty reason are treated alike, so the text never ends in a dangling
    // separator.
    if (intent.reason && !intent.reason->empty()) {
        detail += kJoin;
        detail += *intent.reason;
    }
    return detail;
}

std::string sessionRemainingText(const SessionSnapshot& session) {
    if (session.forever()) return "Until you stop it";
    return compactRemaining(session.remaining) + " left";
}

std::string rejectionText(const std::optional<std::string>& reason) {
    // An empty reason counts as none, which keeps the refusal row's detail from being blank.
    return reason && !reason->empty() ? *reason : "The helper did not confirm it.";
}

WhyAwakeView whyAwakeView(const WhyAwakeInputs& inputs) {
    const WakeLeaseSummary& summary = inputs.leaseSummary;
    const bool sessionShown = inputs.session.isActive();
    WhyAwakeView view;
    view.sleepNowEnabled = sessionShown || inputs.agentLeaseActive;
    if (sessionShown) {
        view.sections.push_back({false, std::nullopt,
                                 {{"", symbolName("hand.raised.fill"), palette::teal, "You started keep-awake",
                                   sessionRemainingText(inputs.session)}}});
    }
    // Shown when the summary asks for a lease that is not in effect. A running session does not
    // hide it, so both rows can appear together.
    if (summary.shouldKeepAwake() && !inputs.agentLeaseActive) {
        view.sections.push_back({sessionShown, std::nullopt,
                                 {{"", symbolName("exclamationmark.triangle.fill"), palette::orange,
                                   "Lease requested but not effective", rejectionText(inputs.leaseRejectionReason)}}});
    }
    if (!summary.holders().empty()) {
        // The divider depends on the session alone, as it does for the refusal section above.
        view.sections.push_back({sessionShown, uiKey("Agent leases"),
                                 intentRows(summary.holders(), symbolName("sun.max.fill"), palette::amber, inputs.now)});
    }
    if (!summary.waitingForUser().empty()) {
        // The divider is unconditional here. If this section comes first there are no holders, and
        // then noLeases is set as well.
        view.sections.push_back({true, uiKey("Waiting for you"),
                                 intentRows(summary.waitingForUser(), symbolName("person.crop.circle"),
                                            palette::orange, inputs.now)});
    }
    // Tests the filtered list, so a section whose intents already appear as holders is not added
    // with a label and no rows.
    if (const std::vector<AgentIntent> waiting = waitingNotHolding(summary); !waiting.empty()) {
        view.sections.push_back({true, uiKey("Waiting for local work"),
                                 intentRows(waiting, symbolName("hammer.fill"), palette::teal, inputs.now)});
    }
    if (summary.holders().empty()) {
        // The unfiltered waiting list is enough: with no holders, waitingNotHolding would remove
        // nothing.
        const bool anyoneWaits = !summary.waitingForUser().empty() || !summary.waitingForResource().empty();
        view.noLeases = anyoneWaits ? uiKey("No agent leases — no task is holding the Mac awake.")
                                    : uiKey("No agent leases");
    }
    return view;
}

} // namespace qvn
