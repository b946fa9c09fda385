#pragma once
// The dashboard's Status tab: Pellwick in the Mac's condition with a
// snowflake after each freeze or unfreeze, why the Mac is awake, the energy
// score, the cores in one painted grid, and the frozen apps. "Why?" opens
// the decision-log sheet, "Sleep now" asks first and then ends keep-awake,
// "Unfreeze All" resumes every frozen app. The tab reads the parts' fields
// (and whether the display sleeps) and brings the page in line once per
// pass of the event loop after one of them was delivered: a new core sample
// changes the energy and cores cards' labels and grid in place, and a card
// is made anew only when its rows change.

#include "QuorvaneApp/State/Status/FreezePulse.hpp"
#include "QuorvaneApp/State/Status/StatusTabModel.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace qvn {

class AgentLeases;
class BackpackControl;
class DashboardActivity;
class FreezeBadge;
class MacMascotView;
class SessionControl;
class SheetPresenter;
class WorkloadControl;

class StatusTab final : public QScrollArea {
public:
    struct Parts {
        SessionControl& session;
        AgentLeases& leases;
        BackpackControl& backpack;
        WorkloadControl& workload;
        // Its core-load model and whether the window shows.
        DashboardActivity& dashboard;
    };

    // Whether the main display sleeps, asked on every rebuild.
    using DisplayAsleep = std::function<bool()>;
    static bool mainDisplayAsleep();

    // The parts and `sheets` outlive the tab; without a presenter "Why?"
    // opens nothing.
    StatusTab(Parts parts, SheetPresenter* sheets, DisplayAsleep displayAsleep = mainDisplayAsleep,
              QWidget* parent = nullptr);
    ~StatusTab() override;

    // The open "Sleep now?" question, or null.
    ConfirmDialog* question() const { return question_; }
    const FreezePulse& freezePulse() const { return pulse_; }

private:
    class EnergyPanel;
    class CoresPanel;

    StatusView currentView() const;
    void refresh();
    void buildPage(const StatusView& view);
    QWidget* titleRow();
    QWidget* heroCard(const StatusView& view);
    QWidget* chipsRow(const std::vector<StatusChip>& chips);
    QWidget* whyCard(const WhyAwakeView& why);
    QWidget* frozenCard(const std::vector<std::string>& names);
    // Puts `fresh` where `card` stands and deletes the old one.
    void replace(QWidget*& card, QWidget* fresh);
    void askSleepNow();

    Parts parts_;
    SheetPresenter* sheets_;
    DisplayAsleep displayAsleep_;
    FreezePulse pulse_;
    QWidget* content_;
    QVBoxLayout* page_ = nullptr;
    QWidget* stage_;
    MacMascotView* mascot_;
    FreezeBadge* badge_;
    QLabel* headline_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* chips_ = nullptr;
    QWidget* whyCard_ = nullptr;
    EnergyPanel* energy_ = nullptr;
    QWidget* energyCard_ = nullptr;
    CoresPanel* cores_ = nullptr;
    QWidget* coresCard_ = nullptr;
    QWidget* frozenCard_ = nullptr;
    // What the page shows now.
    std::optional<StatusView> shown_;
    OncePerPass refreshSoon_{*this, [this] { refresh(); }};
    QPointer<ConfirmDialog> question_;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
