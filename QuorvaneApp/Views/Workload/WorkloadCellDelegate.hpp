#pragma once
// Paints every cell of the Workload table from its cell model and turns
// clicks on the painted controls into their actions. One geometry function
// places the chips, the compact menu label and the action buttons, for the
// painting and for the hit test alike. A compact menu is built from the
// row's model when it opens; hover follows the row's id, not its line.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"
#include "QuorvaneApp/State/Workload/WorkloadAction.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadTableModel.hpp"

#include <QHash>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <string_view>
#include <vector>


namespace qvn {

// A control painted inside a cell.
struct CellPart {
    enum class Kind { chip, menu, button };
    Kind kind = Kind::chip;
    int index = 0; // the chip's, or 0 Freeze/Unfreeze and 1 Kill
    QRectF rect;
    bool enabled = true;
};

std::vector<CellPart> cellParts(const WorkloadCells& cells, WorkloadColumn column, const QRectF& cellRect);

// The parts of a cell at `cellRect`, the rectangle the table gives it.
std::vector<CellPart> cellPartsAt(const WorkloadCells& cells, WorkloadColumn column, const QRect& cellRect);

// The fixed height of every line at a table width.
int workloadRowHeight(double tableWidth);

// The menu of `items`, each button handing its action to `perform`.
void fillWorkloadMenu(QMenu& menu, const std::vector<WorkloadTab::MenuItem>& items,
                      const std::function<void(const WorkloadTab::WorkloadAction&)>& perform);

class WorkloadCellDelegate final : public QStyledItemDelegate {
public:
    using Perform = std::function<void(const WorkloadTab::WorkloadAction&)>;

    WorkloadCellDelegate(const WorkloadTableModel& model, Perform perform, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The compact menu last opened, while it is open.
    QMenu* openMenu() const;

private:
    void paintName(QPainter& painter, const QRectF& rect, const WorkloadCells& cells) const;
    void paintFigure(QPainter& painter, const QRectF& rect, const WorkloadTab::FigureCell& cell, Qt::Alignment side,
                     Qt::TextElideMode elide) const;
    void paintCore(QPainter& painter, const QRectF& rect, const WorkloadCells& cells) const;
    void paintActions(QPainter& painter, const QRectF& rect, const WorkloadCells& cells) const;
    bool hovered(const WorkloadCells& cells, WorkloadColumn column, const CellPart& part) const;
    QString partHelp(const WorkloadCells& cells, const CellPart& part) const;
    void openRuleMenu(const WorkloadCells& cells, const QRectF& anchor, QWidget* viewport);
    // What a chip's or button's picture shows, and where.
    struct PictureLook {
        enum class Kind { chip, button };
        Kind kind = Kind::chip;
        QString label;
        bool on = false; // a selected chip
        bool hover = false;
        KitEnvironment environment;
        double width = 0;
        double height = 0;
        qreal ratio = 1;
        bool operator==(const PictureLook&) const = default;
    };
    friend size_t qHash(const PictureLook& look, size_t seed);

    // The picture of a chip or button of this look, painted on first use
    // with `margin` of room around it for its shadow: every line shows the
    // same few, and painting them afresh was most of a line's cost.
    const QPixmap& picture(const PictureLook& look, double margin,
                           const std::function<void(QPainter&, const QRectF&)>& paint) const;
    // A symbol's pixmap, drawn once per size and colour.
    const QPixmap& symbol(std::string_view name, int points, const QColor& colour, qreal ratio) const;

    const WorkloadTableModel& model_;
    Perform perform_;
    // The row id, column and part under the mouse.
    std::string hoverId_;
    int hoverColumn_ = -1;
    int hoverPart_ = -1;
    mutable QHash<PictureLook, QPixmap> pictures_;
    mutable QHash<QString, QPixmap> symbols_;
    QPointer<QMenu> menu_;
};

} // namespace qvn
