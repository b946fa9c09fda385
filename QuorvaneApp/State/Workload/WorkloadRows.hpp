#pragma once
// The rows of the Workload table: one per sampled app, bare binary, ruled
// app that is not running and (with agent-native rules on) agent session,
// derived from what the parts publish; the query that filters them, the
// order they are shown in, and the lookups the cells use.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Agents/AgentRulesState.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"
#include "QVNCore/Workload/WorkloadSort.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::WorkloadTab {

struct Row {
    // The bundle identifier; "bin:<name>:<first pid or 0>"; "agent:<session id>".
    // Two pid-less bare binaries of one name share an id.
    std::string id;
    std::string name;
    std::string kind; // "app", "bin" or "agent"
    std::optional<std::string> bundleId;
    bool running = true; // false only for a ruled app that is not running
    std::optional<std::int64_t> memMB;
    std::optional<double> memPercent;
    std::optional<double> cpu;
    std::optional<std::int64_t> processCount;
    std::optional<std::string> liveCore;
    bool frozen = false;
    bool partial = false;
    std::vector<ProcessOrigin> origins;
    // The row's own rule: an app's stored rule, an agent's manual rule.
    std::optional<RuleMode> rule;
    // What freeze, kill and unfreeze act on; synthesised for agent rows.
    std::optional<SampledApp> sample;
    std::optional<AgentSession> agent;
    std::optional<std::string> project;
    std::optional<std::string> source;

    bool operator==(const Row&) const = default;
};

// What the parts publish that the tab reads.
struct Inputs {
    std::optional<SampleSnapshot> memory;
    RulesState rulesState;
    AgentRulesState agentRulesState;
    bool agentNativeRules = false;
    std::vector<std::string> frozenNames;
    std::vector<RunningApp> runningApps;
};

// What the user of the tab chose; nothing is saved.
struct PendingAction {
    enum class Kind { freeze, kill };
    Kind kind = Kind::freeze;
    SampledApp app;

    // "freeze:<name>" or "kill:<name>".
    std::string id() const;
    bool operator==(const PendingAction&) const = default;
};

struct ViewState {
    std::string query;
    WorkloadSort sort = WorkloadSort::ram;
    double tableWidth = 0; // the table card's measured width, 0 before the first layout
    // The scope picked per agent session id; kept after the session ends.
    std::map<std::string, AgentRuleTarget> agentScopes;
    std::optional<PendingAction> pendingAction;

    bool operator==(const ViewState&) const = default;
};

// The mode of the first stored rule for the bundle identifier.
std::optional<RuleMode> storedRule(const RulesState& rulesState, const std::string& bundleId);

// Unfiltered: app and ruled rows, then bare binaries in sample order, then
// agent rows in session order.
std::vector<Row> rows(const Inputs& inputs);
// The same into `into`, written over row by row, so that rows written again
// keep the room of their texts and lists.
void rows(const Inputs& inputs, std::vector<Row>& into);

// Whether the name, bundle identifier, project or source contains the query,
// ignoring case; an empty query matches every row.
bool matches(const Row& row, std::string_view query);

// The rows the query keeps, in the chosen order, as pointers into `rows`.
std::vector<const Row*> visibleRows(const std::vector<Row>& rows, const Inputs& inputs, const ViewState& view);

// The rule "By rule" groups a row under: an agent's manual rule, else its
// declared mode; an app's own rule, else its launcher's.
std::optional<RuleMode> effectiveRule(const Row& row, const Inputs& inputs);

struct LauncherApp {
    std::string bundleId;
    std::string name;
    bool operator==(const LauncherApp&) const = default;
};

// The running app, else the ruled app, whose name and the first origin's
// name start one another, ignoring case.
std::optional<LauncherApp> launcherApp(const Row& row, const Inputs& inputs);

const AgentRulesState::SessionRow* sessionRow(const Row& row, const AgentRulesState& state);

// Looks at the sessions, not the visible rows: a query that hides every
// agent row keeps the columns.
bool showsAgentColumns(const Inputs& inputs, double tableWidth);

struct TaskStatePill {
    UIText text;
    Srgb colour;
    bool operator==(const TaskStatePill&) const = default;
};

TaskStatePill taskStatePill(AgentTaskState state);

// The rows of the last inputs delivered, derived again only on a delivery.
// A delivery never changes while anyone else holds it, and is shared: a
// table can go on reading the rows it shows by pointer while the next one
// comes in. The delivery before the last is written over for the next one
// once nobody else holds it, so its rows keep their room.
class RowCache {
public:
    struct Delivery {
        Inputs inputs;
        std::vector<Row> rows;
    };

    void deliver(Inputs inputs);
    const Inputs& inputs() const { return delivery_->inputs; }
    const std::vector<Row>& rows() const { return delivery_->rows; }
    std::shared_ptr<const Delivery> delivery() const { return delivery_; }

private:
    std::shared_ptr<Delivery> delivery_ = std::make_shared<Delivery>();
    std::shared_ptr<Delivery> spare_;
};

} // namespace qvn::WorkloadTab
