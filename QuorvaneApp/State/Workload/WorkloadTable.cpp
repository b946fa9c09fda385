/*
 * Turns rows, inputs and the measured width into the values the table draws. columnLayout settles
 * the widths and the optional columns first, and headerColumns builds the header from that result.
 * The tags, caption, figure cells and menu are then worked out row by row, with a dash standing in
 * for a missing figure. Nothing is kept between calls, so a change shows only when the functions
 * are called again.
 */
#include "QuorvaneApp/State/Workload/WorkloadTable.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"
#include "QuorvaneApp/State/Workload/WorkloadCaptions.hpp"
#include "QuorvaneApp/State/Workload/WorkloadCoreCell.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRowActions.hpp"
#include "QVNCore/Support/Text.hpp"

#include <algorithm>

namespace qvn::WorkloadTab {
namespace {

const std::string kDash = "\u2014";

FigureCell dash() { return {kDash, std::nullopt, {palette::slate}}; }

// Only an absent text becomes a dash; a present but empty one is shown empty. This dash carries an
// extra 0.5 in its paint, so it is not interchangeable with dash().
FigureCell agentColumnCell(const std::optional<std::string>& text) {
    if (!text) return {kDash, std::nullopt, {palette::slate, 0.5}};
    return {*text, std::nullopt, {palette::slate}};
}

} // namespace

ColumnLayout columnLayout(double tableWidth, bool showsAgentColumns) {
    const bool narrow = tableWidth < 500;
    // Filled by position: agent columns, memory, CPU, procs, core, actions. The three thresholds
    // are independent: at 610 the memory and CPU columns are 74 and 50 wide, procs is still
    // hidden, core already has 226 and actions 124. A width of 0, before the first layout, gives
    // the narrowest set.
    return {showsAgentColumns,  narrow ? 58.0 : 74.0, narrow ? 40.0 : 50.0, tableWidth >= 620,
            tableWidth >= 600 ? 226.0 : 92.0, narrow ? 98.0 : 124.0};
}

std::vector<HeaderColumn> headerColumns(const ColumnLayout& layout) {
    std::vector<HeaderColumn> columns{{uiKey("App"), 0, Alignment::leading}};
    if (layout.agentColumns) {
        columns.push_back({uiKey("Project"), ColumnLayout::projectWidth, Alignment::leading});
        columns.push_back({uiKey("Source"), ColumnLayout::sourceWidth, Alignment::leading});
    }
    columns.push_back({uiKey("Memory"), layout.memory, Alignment::trailing});
    columns.push_back({uiKey("CPU"), layout.cpu, Alignment::trailing});
    if (layout.procs) columns.push_back({uiKey("Procs"), ColumnLayout::procsWidth, Alignment::trailing});
    columns.push_back({uiKey("Core"), layout.core, Alignment::trailing});
    // An untitled column keeps the place of the action buttons in the header line.
    columns.push_back({verbatim(""), layout.actions, Alignment::centre});
    return columns;
}

UIText coreColumnHelp() {
    return uiKey("Badge = what macOS is doing. Buttons = the rule you set. Full restores the default scheduler; Boost also asks for the highest latency and throughput QoS tiers. A bare binary follows its launcher app.");
}

UIText emptyText(const Inputs& inputs) {
    // Without a memory snapshot the table is still waiting for its first sample; with one, the
    // empty table is put down to the query.
    return inputs.memory ? uiKey("No apps match.") : uiKey("Sampling…");
}

std::vector<NameTag> nameTags(const Row& row, const Inputs& inputs) {
    std::vector<NameTag> tags;
    if (row.kind == "bin") tags.push_back({NameTag::Kind::bin, uiKey("bin"), palette::slate});
    if (row.kind == "agent") {
        tags.push_back({NameTag::Kind::agent, uiKey("agent"), palette::teal});
        // The pointer may be null; the row then keeps its agent tag but gets no task state or
        // wake-lease mark.
        if (const auto* entry = sessionRow(row, inputs.agentRulesState)) {
            const TaskStatePill pill = taskStatePill(entry->taskState());
            tags.push_back({NameTag::Kind::taskState, pill.text, pill.colour});
            if (entry->holdsWakeLease()) {
                tags.push_back({NameTag::Kind::wakeLease, uiKey("Holding a wake lease"), palette::amber});
            }
        }
    }
    if (!row.running) tags.push_back({NameTag::Kind::notRunning, uiKey("not running"), palette::slate});
    if (row.frozen) tags.push_back({NameTag::Kind::frozen, uiKey("FROZEN"), palette::amber});
    if (row.partial) tags.push_back({NameTag::Kind::partial, uiKey("partial stop"), palette::orange});
    return tags;
}

std::string caption(const Row& row, bool showsAgentColumns) {
    if (row.agent) {
        // With the agent columns shown, project and source have cells of their own, so the caption
        // gives the pid and process count instead.
        if (showsAgentColumns) {
            return "pid " + decimalText(row.agent->rootPid) + " \u00B7 " +
                   decimalText(static_cast<std::int64_t>(row.agent->pids.size())) + " procs";
        }
        // An absent and an empty project both read "no project", while the source falls back to
        // "launchd" only when absent.
        const std::string project = row.project && !row.project->empty() ? *row.project : "no project";
        return project + " \u00B7 via " + row.source.value_or("launchd");
    }
    if (row.bundleId) return *row.bundleId;
    if (row.kind == "bin") return launcherCaption(row);
    return "";
}

FigureCell memoryCell(const Row& row) {
    // Both figures are needed: if either is missing the whole cell is a dash.
    if (!row.memMB || !row.memPercent) return dash();
    return {formatMemory(*row.memMB), formatFixed(*row.memPercent, 1) + "%", {palette::cream}};
}

FigureCell cpuCell(const Row& row) {
    if (!row.cpu) return dash();
    // The colour goes by the unrounded figure, so 49.96 stays cream however its text is rounded.
    return {formatFixed(*row.cpu, 1) + "%", std::nullopt, {*row.cpu >= 50 ? palette::orange : palette::cream}};
}

FigureCell procsCell(const Row& row) {
    if (!row.processCount) return dash();
    return {decimalText(*row.processCount), std::nullopt, {palette::slate}};
}

FigureCell projectCell(const Row& row) { return agentColumnCell(row.project); }

FigureCell sourceCell(const Row& row) { return agentColumnCell(row.source); }

bool frozenFlag(const Row& row, const std::vector<std::string>& frozenNames) {
    if (row.frozen || row.partial) return true;
    // Compares the sample's name, not the row's, and the match is exact, including case. A row
    // without a sample can be flagged only by its own state.
    return row.sample &&
           std::find(frozenNames.begin(), frozenNames.end(), row.sample->name) != frozenNames.end();
}

std::vector<MenuItem> rowContextMenu(const Row& row, const ViewState& view) {
    std::vector<MenuItem> items;
    if (row.sample) {
        // A partly stopped row can go either way, so it gets Finish freeze, Unfreeze and Kill; a
        // fully frozen one gets the last two, and any other sampled row just Kill.
        if (row.partial) items.push_back(MenuItem::button(uiKey("Finish freeze"), Act::AskFreeze{*row.sample}));
        if (row.partial || row.frozen) items.push_back(MenuItem::button(uiKey("Unfreeze"), unfreezeAction(row)));
        items.push_back(MenuItem::button(uiKey("Kill…"), Act::AskKill{*row.sample}));
    }
    if (row.agent) {
        items.push_back(MenuItem::divider());
        for (MenuItem& item : scopePicker(*row.agent, view)) items.push_back(std::move(item));
    }
    return items;
}

} // namespace qvn::WorkloadTab
