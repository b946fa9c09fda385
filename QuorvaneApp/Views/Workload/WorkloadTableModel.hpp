#pragma once
// The Workload table as a Qt table model: one line per visible row, the
// columns of the layout, and for every line the cell models computed once
// when the rows are delivered, so painting only draws. A delivery with the
// same row ids in the same order changes the data in place; any other is a
// reset.

#include "QuorvaneApp/State/Workload/WorkloadCoreCell.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRowActions.hpp"
#include "QuorvaneApp/State/Workload/WorkloadTable.hpp"

#include <QAbstractTableModel>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn {

enum class WorkloadColumn { name, project, source, memory, cpu, procs, core, actions };
inline constexpr int kWorkloadColumnCount = 8;

// What one line shows, in column order.
struct WorkloadCells {
    WorkloadTab::Row row;
    std::vector<WorkloadTab::NameTag> tags;
    std::string caption;
    std::string captionHelp;
    WorkloadTab::FigureCell project;
    WorkloadTab::FigureCell source;
    WorkloadTab::FigureCell memory;
    WorkloadTab::FigureCell cpu;
    WorkloadTab::FigureCell procs;
    WorkloadTab::LiveBadge badge;
    WorkloadTab::RuleControls controls = WorkloadTab::RuleControls::followsNote;
    std::vector<WorkloadTab::RuleChip> chips; // chip controls only
    std::optional<WorkloadTab::RuleMenu> menu; // menu controls only
    std::string followsNote;
    std::string followsHelp;
    std::optional<WorkloadTab::ActionPair> actions;
};

// The cells of every row, for the tab's state at this moment.
std::vector<WorkloadCells> workloadCells(const std::vector<WorkloadTab::Row>& rows, const WorkloadTab::Inputs& inputs,
                                         const WorkloadTab::ViewState& view, const std::set<std::string>& busy);

class WorkloadTableModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void deliver(std::vector<WorkloadCells> cells, const WorkloadTab::ColumnLayout& layout);

    const WorkloadCells& cells(int row) const { return cells_.at(static_cast<std::size_t>(row)); }
    const WorkloadTab::ColumnLayout& layout() const { return layout_; }
    // The line of the row with this id, or -1.
    int lineOf(const std::string& id) const;
    // Resets and in-place changes since the model was made.
    int resets() const { return resets_; }
    int changes() const { return changes_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString accessibleDescription(const WorkloadCells& cells, WorkloadColumn column) const;

    std::vector<WorkloadCells> cells_;
    WorkloadTab::ColumnLayout layout_ = WorkloadTab::columnLayout(0, false);
    int resets_ = 0;
    int changes_ = 0;
};

} // namespace qvn
