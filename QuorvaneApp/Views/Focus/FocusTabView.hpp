#pragma once
// The dashboard's Focus tab: a scroll area over the banners, the session
// card, the app list, the vault card and the challenge and grace card, with
// the footer pinned below it. It follows the Focus part's published fields
// and the running apps, refreshing once per pass of the event loop after
// any of them changed; the list keeps its widget and only repaints rows
// that changed. The session card alone follows the clock, once a second on
// the main executor. Controls start their action and never wait for it.

#include "QuorvaneApp/State/Focus/FocusTabActions.hpp"
#include "QuorvaneApp/State/Focus/FocusTabModel.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QSpinBox;
class QVBoxLayout;

namespace qvn {

class BannerView;
class FocusAppListModel;
class FocusControl;
class FocusRowDelegate;
class SegmentedControl;
class WorkloadControl;
template <typename T>
class LiquidSegmentedControl;

class FocusTabView final : public QWidget {
public:
    // The parts outlive the tab.
    FocusTabView(FocusControl& focus, WorkloadControl& workload, QWidget* parent = nullptr);
    ~FocusTabView() override;

    QListView& list() const { return *list_; }
    const FocusAppListModel& listModel() const { return *listModel_; }
    const FocusRowDelegate& rowDelegate() const { return *delegate_; }
    QLineEdit& search() const { return *search_; }
    BannerView& errorBanner() const { return *error_; }
    const FocusTab::ViewState& viewState() const { return view_; }
    // The open vault confirmation, or null.
    ConfirmDialog* vaultQuestion() const { return question_; }
    // How many times the session card was drawn again.
    int sessionCardRedraws() const { return sessionRedraws_; }

private:
    void scheduleRefresh();
    void refresh();
    void refreshRows();
    void redrawSessionCard();
    // Ticks every second while a session runs, and not otherwise.
    void followClock(bool running);
    void buildSessionCard(const FocusSessionCard& card);
    void rebuildVaultCard();
    void chooseMode(const FocusTab::AppRow& row, FocusAppMode mode);
    QWidget* searchLine();
    QWidget* table();
    QWidget* challengeCard();
    QWidget* footer();

    FocusControl& focus_;
    WorkloadControl& workload_;
    FocusTab::ViewState view_;
    QVBoxLayout* column_;
    BannerView* warning_;
    BannerView* error_;
    QWidget* sessionContent_;
    std::optional<FocusSessionCard> builtCard_;
    QLabel* remaining_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* scanning_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QListView* list_ = nullptr;
    FocusAppListModel* listModel_ = nullptr;
    FocusRowDelegate* delegate_ = nullptr;
    QWidget* vaultSlot_ = nullptr;
    QWidget* vaultCard_ = nullptr;
    std::vector<VaultEntry> builtVault_;
    bool builtBusy_ = false;
    std::unique_ptr<LiquidSegmentedControl<FocusChallenge>> challenge_;
    QSpinBox* grace_ = nullptr;
    QPointer<ConfirmDialog> question_;
    OncePerPass refreshSoon_{*this, [this] { refresh(); }};
    int sessionRedraws_ = 0;
    RepeatingTimer sessionTick_;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
