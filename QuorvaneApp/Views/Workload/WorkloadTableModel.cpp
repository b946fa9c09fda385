/*
 * Turns the delivered workload rows into the texts, header entries and accessible descriptions a
 * Qt table asks for. deliver() swaps in the new rows and empties the per-line cache, then either
 * resets the model or hands the old cells to announceChanged() for comparison. After that data()
 * goes through cells(), which builds a line from its row, the inputs, the view state and the busy
 * keys. The cache holds one slot per delivered row, null until that line is built, and rowCount()
 * reads its length.
 */
#include "QuorvaneApp/Views/Workload/WorkloadTableModel.hpp"

#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/Workload/WorkloadCaptions.hpp"
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QStringList>

#include <algorithm>

namespace qvn {
namespace {

using namespace WorkloadTab;

WorkloadCells cellsOf(const Row& row, const Inputs& inputs, const ViewState& view, const std::set<std::string>& busy,
                      bool agentColumns) {
    WorkloadCells cells;
    // The row is copied, not pointed to, so a built line can still be compared after the delivery
    // it came from has been replaced.
    cells.row = row;
    cells.tags = nameTags(row, inputs);
    cells.caption = caption(row, agentColumns);
    cells.captionHelp = captionHelp(row);
    cells.project = projectCell(row);
    cells.source = sourceCell(row);
    cells.memory = memoryCell(row);
    cells.cpu = cpuCell(row);
    cells.procs = procsCell(row);
    cells.badge = liveBadge(row);
    cells.controls = ruleControls(row, inputs, view.tableWidth);
    // Exactly one of chips, menu or the follows texts is filled, by the kind of control chosen
    // above; the others stay empty, and accessibleDescription() relies on that to name only what
    // the line has.
    switch (cells.controls) {
    case RuleControls::agentChips: cells.chips = agentRuleChips(row, view, busy); break;
    case RuleControls::appChips: cells.chips = appRuleChips(row, busy); break;
    case RuleControls::agentMenu: cells.menu = agentRuleMenu(row, view, busy); break;
    case RuleControls::appMenu: cells.menu = appRuleMenu(row); break;
    case RuleControls::followsMenu: cells.menu = followsLauncherMenu(row, inputs); break;
    case RuleControls::followsNote:
        cells.followsNote = followsText(row);
        cells.followsHelp = followsLauncherHelp(row);
        break;
    }
    cells.actions = actionPair(row, frozenFlag(row, inputs.frozenNames), busy, view.tableWidth);
    return cells;
}

bool sameIds(const std::vector<const Row*>& a, const std::vector<const Row*>& b) {
    // Ids are compared because rows of two deliveries lie at different addresses. The
    // four-iterator form also compares lengths, and order counts: a, b against b, a is a
    // difference, while two empty lists are the same.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Row* first, const Row* second) { return first->id == second->id; });
}

Qt::Alignment alignmentOf(Alignment alignment) {
    switch (alignment) {
    case Alignment::leading: return Qt::AlignLeft | Qt::AlignVCenter;
    case Alignment::trailing: return Qt::AlignRight | Qt::AlignVCenter;
    case Alignment::centre: return Qt::AlignCenter;
    }
    return Qt::AlignLeft;
}

// Every column, whatever the layout hides.
std::vector<HeaderColumn> allColumns(const ColumnLayout& layout) {
    // The model has all eight columns at all times, so a section number must equal its
    // WorkloadColumn value. With procs (5) left out of the list, core (6) would be found at 5 and
    // get the wrong title.
    ColumnLayout every = layout;
    every.agentColumns = true;
    every.procs = true;
    return headerColumns(every);
}

QString figureText(const FigureCell& cell) {
    QString text = QString::fromStdString(cell.text);
    if (cell.detail) text += QLatin1Char(' ') + QString::fromStdString(*cell.detail);
    return text;
}

} // namespace

void WorkloadTableModel::deliver(WorkloadLines lines, const ColumnLayout& layout, std::pair<int, int> shown) {
    // Compared before layout_ is overwritten. The new layout is in place before any signal goes
    // out, so a view that reacts by reading layout() gets the one that belongs to the new rows.
    const bool headerChanged = layout != layout_;
    layout_ = layout;
    const auto take = [&] {
        lines_ = std::move(lines);
        cells_.clear();
        cells_.resize(lines_.rows.size());
    };
    // This has to run before take(), which moves the new rows into lines_ and drops the old ones.
    if (sameIds(lines.rows, lines_.rows)) {
        // The old cells are set aside first, since take() clears the cache; afterwards every slot
        // is null and is built from the new delivery.
        std::vector<std::unique_ptr<const WorkloadCells>> before = std::move(cells_);
        take();
        announceChanged(before, shown);
    } else {
        beginResetModel();
        take();
        endResetModel();
    }
    if (headerChanged) Q_EMIT headerDataChanged(Qt::Horizontal, 0, kWorkloadColumnCount - 1);
}

// Each repainted line repaints what lies behind it too: a line on screen
// that reads as before is left alone. Neighbouring changed lines go out as
// one range.
void WorkloadTableModel::announceChanged(const std::vector<std::unique_ptr<const WorkloadCells>>& before,
                                         std::pair<int, int> shown) {
    // With nothing on screen, shown is -1, -1: the range becomes 0 to -1 and the loop is skipped.
    // The upper clamp also covers a table with no rows.
    const int first = std::max(shown.first, 0);
    const int last = std::min(shown.second, rowCount() - 1);
    int runStart = -1;
    const auto endRun = [&](int end) {
        if (runStart >= 0) Q_EMIT dataChanged(index(runStart, 0), index(end, kWorkloadColumnCount - 1));
        runStart = -1;
    };
    for (int row = first; row <= last; ++row) {
        // A line never built before has nothing to compare with and counts as changed, without
        // building it here. The index fits because equal ids mean equal lengths.
        const auto& old = before[static_cast<std::size_t>(row)];
        const bool changed = !old || !(*old == cells(row));
        if (changed && runStart < 0) runStart = row;
        if (!changed) endRun(row - 1);
    }
    endRun(last);
}

const WorkloadCells& WorkloadTableModel::cells(int row) const {
    // Throws for a row outside the table. The reference returned below stays valid until the next
    // deliver(), which frees the built lines.
    std::unique_ptr<const WorkloadCells>& line = cells_.at(static_cast<std::size_t>(row));
    if (!line) {
        const Inputs& inputs = lines_.delivery->inputs;
        WorkloadCells made = cellsOf(*lines_.rows[static_cast<std::size_t>(row)], inputs, lines_.view, lines_.busy,
                                     showsAgentColumns(inputs, lines_.view.tableWidth));
        // Kept in step with chips: the size at an index belongs to the chip at that index.
        for (const RuleChip& chip : made.chips) made.chipSizes.push_back(chipSize(uiString(chip.text), chip.selected));
        line = std::make_unique<const WorkloadCells>(std::move(made));
    }
    return *line;
}

QSizeF WorkloadTableModel::chipSize(const QString& text, bool selected) const {
    const QPair<QString, bool> key(text, selected);
    // Sizes are kept across deliveries, unlike the lines, so a fresh sample measures only pairs of
    // text and selection not met before.
    if (const auto found = chipSizes_.constFind(key); found != chipSizes_.cend()) return *found;
    return *chipSizes_.insert(key, choiceChipSize(text, selected));
}

int WorkloadTableModel::lineOf(const std::string& id) const {
    const auto found = std::find_if(lines_.rows.begin(), lines_.rows.end(), [&](const Row* row) { return row->id == id; });
    return found == lines_.rows.end() ? -1 : static_cast<int>(found - lines_.rows.begin());
}

int WorkloadTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gets zero.
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int WorkloadTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kWorkloadColumnCount;
}

QVariant WorkloadTableModel::data(const QModelIndex& index, int role) const {
    // An index kept from before a shorter delivery may point past the end; it gets an empty value
    // instead of the exception cells() would throw.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const WorkloadCells& line = cells(index.row());
    const auto column = static_cast<WorkloadColumn>(index.column());
    if (role == Qt::DisplayRole) {
        switch (column) {
        case WorkloadColumn::name: return QString::fromStdString(line.row.name);
        case WorkloadColumn::project: return QString::fromStdString(line.project.text);
        case WorkloadColumn::source: return QString::fromStdString(line.source.text);
        case WorkloadColumn::memory: return figureText(line.memory);
        case WorkloadColumn::cpu: return figureText(line.cpu);
        case WorkloadColumn::procs: return figureText(line.procs);
        case WorkloadColumn::core: return QString::fromStdString(line.badge.text);
        case WorkloadColumn::actions: return {};
        }
    }
    if (role == Qt::AccessibleDescriptionRole) return accessibleDescription(line, column);
    return {};
}

// Qt exposes cells, not the controls painted in them: the description
// names them.
QString WorkloadTableModel::accessibleDescription(const WorkloadCells& line, WorkloadColumn column) const {
    QStringList parts;
    if (column == WorkloadColumn::name) {
        for (const NameTag& tag : line.tags) parts << uiString(tag.text);
        if (!line.caption.empty()) parts << QString::fromStdString(line.caption);
    } else if (column == WorkloadColumn::core) {
        for (const RuleChip& chip : line.chips) parts << uiString(chip.accessibilityLabel);
        if (line.menu) {
            parts << (line.menu->accessibilityLabel ? uiString(*line.menu->accessibilityLabel) : uiString(line.menu->help));
        }
        if (!line.followsNote.empty()) parts << QString::fromStdString(line.followsNote);
    } else if (column == WorkloadColumn::actions && line.actions) {
        parts << uiString(line.actions->freezeOrUnfreeze.accessibilityLabel)
              << uiString(line.actions->kill.accessibilityLabel);
    }
    return parts.join(QStringLiteral("; "));
}

QVariant WorkloadTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kWorkloadColumnCount) return {};
    const HeaderColumn column = allColumns(layout_).at(static_cast<std::size_t>(section));
    const bool core = static_cast<WorkloadColumn>(section) == WorkloadColumn::core;
    switch (role) {
    case Qt::DisplayRole: return uiString(column.title);
    case Qt::TextAlignmentRole: return QVariant::fromValue(alignmentOf(column.alignment));
    case Qt::ToolTipRole: return core ? plainToolTip(uiString(coreColumnHelp())) : QVariant();
    case Qt::DecorationRole:
        // Asked for at every paint and size hint of the header: drawn once.
        if (!core) return {};
        if (infoSymbol_.isNull()) infoSymbol_ = symbolPixmap(symbolName("info.circle"), 8, toQColor(palette::slate));
        return infoSymbol_;
    default: return {};
    }
}

} // namespace qvn
