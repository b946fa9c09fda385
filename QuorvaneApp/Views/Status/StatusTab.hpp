#pragma once
// The dashboard's Status tab: Pellwick in the Mac's condition with a
// snowflake after each freeze or unfreeze, why the Mac is awake, the energy
// score, the cores in one painted grid, and the frozen apps. "Why?" opens
// the decision-log sheet, "Sleep now" asks first and then ends keep-awake,
// "Unfreeze All" resumes every frozen app. The tab reads the parts' fields
// (and whether the display sleeps) and rebuilds once per pass of the event
// loop after one of them was delivered; it keeps nothing else.

#include "QuorvaneApp/State/Status/FreezePulse.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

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
    void scheduleRebuild();
    void rebuild();
    QWidget* titleRow();
    void askSleepNow();

    Parts parts_;
    SheetPresenter* sheets_;
    DisplayAsleep displayAsleep_;
    FreezePulse pulse_;
    QWidget* content_;
    QWidget* body_ = nullptr;
    // Kept across rebuilds, so the badge's animation runs on.
    QWidget* stage_;
    MacMascotView* mascot_;
    FreezeBadge* badge_;
    OncePerPass rebuildSoon_{*this, [this] { rebuild(); }};
    QPointer<ConfirmDialog> question_;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
