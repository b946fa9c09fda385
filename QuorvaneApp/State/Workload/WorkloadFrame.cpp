/*
 * Turns the workload inputs and the view state into the plain values drawn around the table:
 * figures, notes, buttons and the confirmation alert. Nothing is stored here, so a value is only
 * as current as the inputs passed in. Having no memory sample is a normal state, and each function
 * that reads the sample has an answer for it. Buttons only carry an action for others to perform,
 * and the alert is rebuilt from the pending action each time.
 */
#include "QuorvaneApp/State/Workload/WorkloadFrame.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"
#include "QVNCore/Support/Text.hpp"

#include <algorithm>

namespace qvn::WorkloadTab {

// A partial stop counts too, so Unfreeze All stays available while only some of an app's processes
// are stopped.
bool anyFrozen(const Inputs& inputs) {
    if (!inputs.memory) return false;
    return std::any_of(inputs.memory->apps.begin(), inputs.memory->apps.end(),
                       [](const SampledApp& app) { return app.frozen || app.partial; });
}

double coresBusy(const Inputs& inputs) {
    if (!inputs.memory) return 0;
    double total = 0;
    for (const SampledApp& app : inputs.memory->apps) total += app.cpu;
    // Sample CPU counts 100 as one busy core, so two apps at 150 and 75 give 2.25.
    return total / 100.0;
}

MemoryStrip memoryStrip(const Inputs& inputs) {
    if (!inputs.memory) return {uiKey("Sampling…"), {}};
    const SystemMetrics& system = inputs.memory->system;
    const std::string pressure = system.pressureFreePct ? formatFixed(*system.pressureFreePct, 0) + "%" : "\u2014";
    const std::string swap = system.swap ? formatMemory(system.swap->usedMB) : "\u2014";
    return {std::nullopt, {{"RAM", formatMemory(system.totalRAMMB)}, {"Pressure free", pressure}, {"Swap", swap}}};
}

std::optional<std::string> diskNote(const Inputs& inputs) {
    if (!inputs.memory || !inputs.memory->system.disk) return std::nullopt;
    const DiskUsage& disk = *inputs.memory->system.disk;
    // The limit itself gives no note: 89 stays silent, 90 warns.
    if (disk.usedPct <= 89) return std::nullopt;
    return "Disk " + decimalText(disk.usedPct) + "% full \u2014 " + formatFixed(disk.freeGB, 0) +
           " GB free. A low disk can make hibernation fail.";
}

std::string sortHelp(WorkloadSort sort) {
    if (sort == WorkloadSort::eco) return std::string(*enumDetail(sort));
    return "Full restores the normal macOS scheduler. Boost also asks for the highest latency and throughput QoS "
           "tiers; it is a stronger hint, not a P-core pin.";
}

std::optional<UIText> cpuNote(const Inputs& inputs) {
    if (!inputs.memory || inputs.memory->cpuExact) return std::nullopt;
    return uiKey("CPU figures are lifetime averages until the second sample lands; they are labelled rather than passed off as live.");
}

UIText summary(std::size_t visibleRowCount, double coresBusy) {
    const std::string count = decimalText(static_cast<std::int64_t>(visibleRowCount));
    const std::string cores = formatFixed(coresBusy, 1);
    // The singular needs its own key because the noun is part of the translated text; zero takes
    // the plural, as in "0 apps".
    if (visibleRowCount == 1) return uiKey("%1 app · %2 cores busy", {count, cores});
    return uiKey("%1 apps · %2 cores busy", {count, cores});
}

Toolbar toolbar() {
    return {uiKey("Search apps, bundle IDs, projects or sources"), uiKey("Refresh sample"),
            uiKey("Refresh workload sample"), Act::Refresh{}};
}

Button unfreezeAllButton(const Inputs& inputs, const std::set<std::string>& busy) {
    // The count comes from the frozen names while enabling looks at the sample, so before the
    // first sample the title can show a count on a disabled button.
    const std::size_t named = inputs.frozenNames.size();
    UIText title = named == 0 ? uiKey("Unfreeze All")
                              : uiKey("Unfreeze All (%1)", {decimalText(static_cast<std::int64_t>(named))});
    return {std::move(title), uiKey("Resume every frozen app at once."),
            anyFrozen(inputs) && !busy.contains("memory"), Act::UnfreezeAll{}};
}

std::optional<ConfirmationAlert> confirmationAlert(const ViewState& view) {
    if (!view.pendingAction) return std::nullopt;
    const std::string& name = view.pendingAction->app.name;
    // Neither Confirm nor Dismiss is given a target here; the pending action in the view state is
    // what tells which app and which of the two acts is meant.
    const Button cancel{uiKey("Cancel"), {}, true, Act::Dismiss{}};
    if (view.pendingAction->kind == PendingAction::Kind::freeze) {
        return ConfirmationAlert{
            uiKey("Freeze %1?", {name}),
            uiKey("Freeze is experimental for large GUI apps. Every process in %1 — including child processes such as shells and helpers — gets SIGSTOP. An app that holds a shared resource can wedge while frozen, and a big app can take seconds to wake. Unfreeze resumes the whole tree; if it stays unresponsive, use Kill.",
                  {name}),
            {uiKey("Freeze"), {}, true, Act::Confirm{}},
            cancel};
    }
    return ConfirmationAlert{uiKey("Kill %1?", {name}),
                             uiKey("Sends SIGTERM first so %1 can quit cleanly, then SIGKILLs anything still running after two seconds. Unsaved work can be lost.",
                                   {name}),
                             {uiKey("Kill"), {}, true, Act::Confirm{}},
                             cancel};
}

// Picks are kept by session id, and a session without one is ruled alone. The agent rule chips
// take their target from here, so a new pick changes what they act on.
AgentRuleTarget ruleTarget(const AgentSession& session, const ViewState& view) {
    const auto picked = view.agentScopes.find(session.id);
    if (picked != view.agentScopes.end()) return picked->second;
    return AgentRuleTarget::session(session.id);
}

} // namespace qvn::WorkloadTab
