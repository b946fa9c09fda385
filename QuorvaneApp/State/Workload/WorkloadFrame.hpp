#pragma once
// The frame of the Workload tab around its table: the memory strip, the
// disk warning, the sort caption, the CPU-estimate note, the summary bar
// with Unfreeze All, the Freeze / Kill confirmation, and the rule target of
// an agent session.

#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/State/Workload/WorkloadAction.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn::WorkloadTab {

// Some sampled app is frozen or partly stopped.
bool anyFrozen(const Inputs& inputs);
// The CPU of the whole sample, whatever the query, in cores.
double coresBusy(const Inputs& inputs);

struct MemoryFigure {
    std::string caption;
    std::string value;
    bool operator==(const MemoryFigure&) const = default;
};

// "Sampling…" before the first sample; then RAM, Pressure free and Swap,
// shown as they are.
struct MemoryStrip {
    std::optional<UIText> sampling;
    std::vector<MemoryFigure> figures;
    bool operator==(const MemoryStrip&) const = default;
};

MemoryStrip memoryStrip(const Inputs& inputs);
// Above 89 % used.
std::optional<std::string> diskNote(const Inputs& inputs);
std::string sortHelp(WorkloadSort sort);
// While the sample's CPU figures are lifetime averages.
std::optional<UIText> cpuNote(const Inputs& inputs);
// "N app(s) · C cores busy" over the visible rows and the whole sample.
UIText summary(std::size_t visibleRowCount, double coresBusy);

struct Button {
    UIText title;
    UIText help;
    bool enabled = true;
    WorkloadAction action;
    bool operator==(const Button&) const = default;
};

// The search field's placeholder and the Refresh button, never disabled.
struct Toolbar {
    UIText searchPlaceholder;
    UIText refreshHelp;
    UIText refreshLabel;
    WorkloadAction refresh;
    bool operator==(const Toolbar&) const = default;
};

Toolbar toolbar();

Button unfreezeAllButton(const Inputs& inputs, const std::set<std::string>& busy);

// Present while an action waits for confirmation; its confirm button acts,
// its cancel button (and any dismissal) clears the pending action.
struct ConfirmationAlert {
    UIText title;
    UIText message;
    Button confirm; // destructive
    Button cancel;
    bool operator==(const ConfirmationAlert&) const = default;
};

std::optional<ConfirmationAlert> confirmationAlert(const ViewState& view);

// The scope picked for the session, else the session itself.
AgentRuleTarget ruleTarget(const AgentSession& session, const ViewState& view);

} // namespace qvn::WorkloadTab
