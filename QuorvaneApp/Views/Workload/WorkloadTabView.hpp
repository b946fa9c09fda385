#pragma once
// The dashboard's Workload tab: the memory strip, the disk warning, the
// toolbar with its sort caption, the CPU-estimate note, the table card and
// the tips card in one scroll area whose vertical bar is always there, and
// the summary bar under it. It rebuilds its models once per pass of the
// event loop after a field they read was delivered; the table keeps its
// lines when the row ids stay. Controls start their action and never wait
// for it; Freeze and Kill ask first.

#include "QuorvaneApp/State/Workload/WorkloadAction.hpp"
#include "QuorvaneApp/State/Workload/WorkloadFrame.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/Subscription.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QTableView;

namespace qvn {

class AgentLeases;
class BannerView;
class KitButton;
class SessionControl;
class WorkloadCellDelegate;
class WorkloadControl;
class WorkloadTableModel;
template <typename T>
class LiquidSegmentedControl;

class WorkloadTabView final : public QWidget {
public:
    // The parts outlive the tab.
    WorkloadTabView(SessionControl& session, WorkloadControl& workload, AgentLeases& agents,
                    QWidget* parent = nullptr);
    ~WorkloadTabView() override;

    const WorkloadTab::ViewState& viewState() const { return view_; }
    QScrollArea& scrollArea() const { return *scroll_; }
    QTableView& table() const { return *table_; }
    WorkloadTableModel& model() const { return *model_; }
    WorkloadCellDelegate& delegate() const { return *delegate_; }
    QLineEdit& searchField() const { return *search_; }
    // The open Freeze or Kill question, or null.
    ConfirmDialog* alert() const { return alert_; }

    // A control's action: the view state, the part's action, then a rebuild.
    void perform(const WorkloadTab::WorkloadAction& action);
    // The sort control's choice.
    void setSort(WorkloadSort sort);
    // The measured width of the table card.
    void setTableWidth(double width);

private:
    QWidget* memoryStrip();
    QWidget* toolbar();
    QWidget* tableCard();
    QWidget* tipsCard();
    QWidget* summaryBar();
    void scheduleRebuild();
    void rebuild();
    void rebuildTable();
    void fitTableHeight();
    std::pair<int, int> shownLines() const;
    void showStrip(const WorkloadTab::Inputs& inputs);
    void showContextMenu(const QPoint& position);
    void askIfPending();
    WorkloadTab::Inputs inputs() const;

    SessionControl& session_;
    WorkloadControl& workload_;
    AgentLeases& agents_;
    WorkloadTab::ViewState view_;
    WorkloadTab::RowCache cache_;

    QScrollArea* scroll_;
    QWidget* stripContent_ = nullptr;
    std::optional<WorkloadTab::MemoryStrip> shownStrip_;
    std::vector<QLabel*> stripValues_;
    BannerView* diskBanner_ = nullptr;
    std::unique_ptr<LiquidSegmentedControl<WorkloadSort>> sortControl_;
    QLineEdit* search_ = nullptr;
    QLabel* sortCaption_ = nullptr;
    QLabel* cpuNote_ = nullptr;
    QLabel* emptyLine_ = nullptr;
    QTableView* table_ = nullptr;
    WorkloadTableModel* model_ = nullptr;
    WorkloadCellDelegate* delegate_ = nullptr;
    QLabel* tipsBody_ = nullptr;
    QLabel* summary_ = nullptr;
    KitButton* unfreezeAll_ = nullptr;
    QPointer<ConfirmDialog> alert_;
    UIWritingStyle style_ = UIWritingStyle::friendly;
    OncePerPass rebuildSoon_{*this, [this] { rebuild(); }};
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
