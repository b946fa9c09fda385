#pragma once
// What the dashboard shows and what runs for it: its visibility, occlusion,
// visible and requested tab, the navigation of its content, the flags that
// present its sheets, the per-core load model, the countdown mirror
// (the UI timer) and the tab activity that starts the costly readers only
// for the tab on screen. A firing or a delayed tab task holds
// this part through its lifetime. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QuorvaneApp/State/CoreLoadModel.hpp"
#include "QuorvaneApp/State/DashboardNavigation.hpp"
#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QuorvaneApp/State/FocusControl.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Subscription.hpp"
#include "QVNCore/Async/Task.hpp"

#include <cstdint>
#include <optional>

namespace qvn {

class DashboardActivity final : public TabRequests {
public:
    static constexpr Duration kUIInterval = std::chrono::seconds(1);
    static constexpr Duration kTabSettleDelay = std::chrono::milliseconds(80);

    DashboardActivity(AppContext& context, SessionControl& session, WorkloadControl& workload,
                      BlockersAndDisk& blockers, BackpackControl& backpack, FocusControl& focus,
                      CoreLoadModel::ReaderFactory coreLoadReaders);
    DashboardActivity(const DashboardActivity&) = delete;
    DashboardActivity& operator=(const DashboardActivity&) = delete;

    const Published<bool>& dashboardVisible() const { return dashboardVisible_; }
    bool dashboardOccluded() const { return dashboardOccluded_; }
    // The tab the dashboard last reported as shown; nothing before the first
    // report.
    const std::optional<DashboardTab>& visibleTab() const { return visibleTab_; }
    const Published<std::optional<DashboardTab>>& requestedTab() const { return requestedTab_; }
    std::optional<DashboardTab> takeRequestedTab() override;
    // Counts the requests, so a request of the tab already asked for shows.
    const Published<std::int64_t>& tabRequestNonce() const override { return tabRequestNonce_; }
    // The dashboard content's tab: it opens on initialTab and reports to
    // setVisibleTab.
    DashboardNavigation& navigation() { return navigation_; }
    // Each presents its sheet while true; dismissing the sheet hides it.
    const Published<bool>& setupVisible() const { return setupVisible_; }
    const Published<bool>& tourVisible() const { return tourVisible_; }
    const Published<bool>& feedbackVisible() const { return feedbackVisible_; }
    void showSetup() { setupVisible_.set(true); }
    void hideSetup() { setupVisible_.setIfChanged(false); }
    void showTour() { tourVisible_.set(true); }
    void hideTour() { tourVisible_.setIfChanged(false); }
    void showFeedback() { feedbackVisible_.set(true); }
    void hideFeedback() { feedbackVisible_.setIfChanged(false); }
    CoreLoadModel& coreLoad() { return coreLoad_; }
    const CoreLoadModel& coreLoad() const { return coreLoad_; }
    bool hasUITimer() const { return uiTimer_.has_value(); }
    // The dashboard shows a tab whose figures a memory refresh reads.
    bool memoryOnScreen() const;

    // Asks the shell to show the tab.
    void requestTab(DashboardTab tab);

    // Reports of the dashboard window.
    void setDashboardVisible(bool visible);
    void setDashboardOccluded(bool occluded);
    // The tab's activity starts once it stayed on screen a moment, so tabs
    // only passed through start nothing.
    void setVisibleTab(DashboardTab tab);
    // Stops what the tabs run and starts what the visible one needs.
    void updateTabActivity();
    // Reads again what the visible tab shows; nothing while the dashboard
    // is hidden or covered, or once this part is gone.
    Task<void> refreshVisibleTab();

    // The countdown mirror runs exactly while the session is timed.
    void updateUITimer();
    void uiTick();

private:
    static Task<void> settleTab(LifetimeRef<DashboardActivity> self, MainExecutor& executor, std::int64_t generation,
                                DashboardTab tab);
    void spawnWhileAlive(Task<void> (DashboardActivity::*action)());
    Task<void> refreshVisibleTabNow();
    void stopTabTimers();
    Task<void> dashboardShownRefresh();
    Task<void> statusTabWork();
    Task<void> timerTabWork();
    Task<void> workloadTabWork();
    Task<void> focusTabWork();
    Task<void> diskTabWork();

    AppContext& context_;
    SessionControl& session_;
    WorkloadControl& workload_;
    BlockersAndDisk& blockers_;
    BackpackControl& backpack_;
    FocusControl& focus_;
    CoreLoadModel coreLoad_;

    Published<bool> dashboardVisible_{false};
    bool dashboardOccluded_ = false;
    std::optional<DashboardTab> visibleTab_;
    std::int64_t tabActivityGeneration_ = 0;
    Published<std::optional<DashboardTab>> requestedTab_;
    Published<std::int64_t> tabRequestNonce_{0};
    DashboardNavigation navigation_;
    Published<bool> setupVisible_{false};
    Published<bool> tourVisible_{false};
    Published<bool> feedbackVisible_{false};

    std::optional<RepeatingTimer> uiTimer_;
    Subscription sessionWatch_;
    Lifetime lifetime_;
};

} // namespace qvn
