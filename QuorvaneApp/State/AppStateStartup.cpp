// Start-up and the refreshes that keep the published mirrors current
// outside the timers.

#include "QuorvaneApp/State/AppState.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Support/Log.hpp"
#include "platform/UserNotifications.hpp"

namespace qvn {

void AppState::start() {
    // The bare executable has no identity to ask with.
    const std::optional<MainBundle>& bundle = context_.mainBundle();
    if (bundle && bundle->identifier()) {
        try {
            platform::requestUserNotificationAuthorization({"alert", "sound"});
        } catch (const std::exception& error) {
            logLine(std::string("[QVN] notification permission request failed: ") + error.what());
        }
    }
    thermal->start();
    focus.load();
    rules.restoreStaleInBackground();
    spawn(context_.executor(), whileAlive(weak_from_this(), &AppState::startupTask));
}

// A spawned task starts on a later turn; by then this state may be gone.
Task<void> AppState::whileAlive(std::weak_ptr<AppState> weak, Task<void> (AppState::*action)()) {
    Task<void> task;
    if (const auto live = weak.lock()) task = ((*live).*action)();
    if (task.valid()) co_await std::move(task);
}

// Every step runs whatever the one before found; each reports its own
// failures.
Task<void> AppState::startupTask() {
    const std::weak_ptr<AppState> weak = weak_from_this();
    const std::shared_ptr<SessionStore> store = session_.store().shared_from_this();
    co_await store->resumeIfNeeded();
    if (weak.expired()) co_return;
    refresh();
    const FeedbackStore outbox = feedback;
    co_await outbox.flush();
    if (weak.expired()) co_return;
    co_await session_.refreshHelperStatus();
    if (weak.expired()) co_return;
    co_await session_.refreshPower();
    if (weak.expired()) co_return;
    co_await session_.checkShutdownRule();
    if (weak.expired()) co_return;
    readRunningApps();
}

void AppState::refresh() {
    session_.refresh();
    rulesState.set(rules.state());
}

Task<void> AppState::refreshVisibleTab() {
    if (!dashboardVisible.value() || dashboardOccluded || !visibleTab) co_return;
    switch (*visibleTab) {
    case DashboardTab::status:
        coreLoad.start();
        co_await session_.refreshPower();
        break;
    case DashboardTab::timer:
        co_await session_.refreshPower();
        break;
    case DashboardTab::workload:
        readRunningApps();
        break;
    case DashboardTab::focus:
        focus.publish();
        readRunningApps();
        co_await refreshFocusApps(false);
        break;
    case DashboardTab::disk:
    case DashboardTab::blockers:
    case DashboardTab::settings:
        break;
    }
}

void AppState::setDashboardVisible(bool visible) {
    if (dashboardVisible.value() == visible) return;
    dashboardVisible.set(visible);
    if (!visible) {
        stopTabTimers();
        return;
    }
    dashboardOccluded = false;
    spawn(context_.executor(), whileAlive(weak_from_this(), &AppState::dashboardShownRefresh));
}

Task<void> AppState::dashboardShownRefresh() {
    const std::weak_ptr<AppState> weak = weak_from_this();
    readRunningApps();
    co_await session_.refreshHelperStatus();
    if (weak.expired()) co_return;
    co_await session_.refreshPower();
}

void AppState::setDashboardOccluded(bool occluded) {
    if (dashboardOccluded == occluded) return;
    dashboardOccluded = occluded;
    if (occluded) stopTabTimers();
}

void AppState::stopTabTimers() { coreLoad.stop(); }

void AppState::setVisibleTab(DashboardTab tab) { visibleTab = tab; }

void AppState::readRunningApps() { runningApps.set(workspaceListing->runningApps()); }

Task<void> AppState::refreshFocusApps(bool force) {
    if (!force && !installedFocusApps.value().empty()) co_return;
    const std::weak_ptr<AppState> weak = weak_from_this();
    std::vector<InstalledApp> apps;
    if (!force && installedApps.cache()) {
        apps = *installedApps.cache();
    } else {
        apps = co_await installedApps.refresh();
        if (weak.expired()) co_return;
    }
    std::map<std::string, VaultEligibility> eligibility;
    for (const InstalledApp& app : apps) eligibility[app.bundleId] = focus.vault.eligibility(app.bundleId, app.path);
    installedFocusApps.setIfChanged(std::move(apps));
    focusVaultEligibility.setIfChanged(std::move(eligibility));
}

} // namespace qvn
