#pragma once
// The Workload table as a Qt table model: one line per visible row and the
// columns of the layout. A line's cell models are computed when it is first
// asked for and kept until the next delivery, so a new sample costs the
// lines on screen, not every row. A delivery with the same row ids in the
// same order changes the data in place, announcing only the lines on
// screen that now read otherwise; any other is a reset.

#include "QuorvaneApp/State/Workload/WorkloadCoreCell.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRowActions.hpp"
#include "QuorvaneApp/State/Workload/WorkloadTable.hpp"

#include <QAbstractTableModel>
#include <QHash>
#include <QPair>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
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
    std::vector<QSizeF> chipSizes;            // each chip's, measured
    std::optional<WorkloadTab::RuleMenu> menu; // menu controls only
    std::string followsNote;
    std::string followsHelp;
    std::optional<WorkloadTab::ActionPair> actions;
    bool operator==(const WorkloadCells&) const = default;
};

// The visible rows and everything their cells are computed from: the
// delivery the rows point into, and the view state and busy keys of the
// moment they were delivered.
struct WorkloadLines {
    std::shared_ptr<const WorkloadTab::RowCache::Delivery> delivery;
    std::vector<const WorkloadTab::Row*> rows;
    WorkloadTab::ViewState view;
    std::set<std::string> busy;
};

class WorkloadTableModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // `shown` holds the first and last line on screen (-1 for none): a line
    // out of sight is painted afresh when it comes into view.
    void deliver(WorkloadLines lines, const WorkloadTab::ColumnLayout& layout, std::pair<int, int> shown);

    // Computed on the first request after a delivery.
    const WorkloadCells& cells(int row) const;
    const WorkloadTab::ColumnLayout& layout() const { return layout_; }
    // The line of the row with this id, or -1.
    int lineOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString accessibleDescription(const WorkloadCells& cells, WorkloadColumn column) const;
    QSizeF chipSize(const QString& text, bool selected) const;
    void announceChanged(const std::vector<std::unique_ptr<const WorkloadCells>>& before, std::pair<int, int> shown);

    WorkloadLines lines_{std::make_shared<const WorkloadTab::RowCache::Delivery>(), {}, {}, {}};
    mutable std::vector<std::unique_ptr<const WorkloadCells>> cells_;
    WorkloadTab::ColumnLayout layout_ = WorkloadTab::columnLayout(0, false);
    mutable QPixmap infoSymbol_;
    // A chip's size by its text and whether it is selected: lines show
    // the same few chips, and measuring a text shapes it.
    mutable QHash<QPair<QString, bool>, QSizeF> chipSizes_;
};

} // namespace qvn
