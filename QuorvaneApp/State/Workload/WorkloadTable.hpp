#pragma once
// The Workload table: its columns by the measured width, the header, the
// empty line, and per row the tags beside the name, the caption under it,
// the figure cells, the frozen flag of the action pair and the context
// menu. Figures are locale-free and shown as they are.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/State/Workload/WorkloadMenuItem.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qvn::WorkloadTab {

// Widths in points; the name column takes what is left.
struct ColumnLayout {
    static constexpr double projectWidth = 118;
    static constexpr double sourceWidth = 92;
    static constexpr double procsWidth = 38;

    bool agentColumns = false;
    double memory = 0;
    double cpu = 0;
    bool procs = false;
    double core = 0;
    double actions = 0;

    bool operator==(const ColumnLayout&) const = default;
};

ColumnLayout columnLayout(double tableWidth, bool showsAgentColumns);

enum class Alignment { leading, trailing, centre };

struct HeaderColumn {
    UIText title;
    double width = 0; // 0: the rest of the line
    Alignment alignment = Alignment::leading;
    bool operator==(const HeaderColumn&) const = default;
};

std::vector<HeaderColumn> headerColumns(const ColumnLayout& layout);
// Behind the info symbol beside "Core".
UIText coreColumnHelp();

// Only while no row is visible.
UIText emptyText(const Inputs& inputs);

struct NameTag {
    enum class Kind { bin, agent, taskState, wakeLease, notRunning, frozen, partial };
    Kind kind = Kind::bin;
    UIText text; // the wake-lease mark is a symbol: its text is its help
    Srgb colour;
    bool operator==(const NameTag&) const = default;
};

// After the name, in order.
std::vector<NameTag> nameTags(const Row& row, const Inputs& inputs);
std::string caption(const Row& row, bool showsAgentColumns);

struct FigureCell {
    std::string text;
    std::optional<std::string> detail; // under the text: the memory percentage
    Paint colour;
    bool operator==(const FigureCell&) const = default;
};

FigureCell memoryCell(const Row& row);
// Orange from 50 %.
FigureCell cpuCell(const Row& row);
FigureCell procsCell(const Row& row);
FigureCell projectCell(const Row& row);
FigureCell sourceCell(const Row& row);

// What the action pair switches on: frozen, partly stopped, or frozen by
// name.
bool frozenFlag(const Row& row, const std::vector<std::string>& frozenNames);

// Freeze items for rows with a sample, the scope picker for agent rows;
// empty for neither.
std::vector<MenuItem> rowContextMenu(const Row& row, const ViewState& view);

} // namespace qvn::WorkloadTab
