// Start-up and the refreshes that keep the published mirrors current
// outside the timers.

#include "QuorvaneApp/State/AppState.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Support/Log.hpp"
#include "platform/UserNotifications.hpp"

namespace qvn {

void AppState::start() {
    // The bare executable has no identity to ask with.
    if (mainBundle_ && mainBundle_->identifier()) {
        try {
            platform::requestUserNotificationAuthorization({"alert", "sound"});
        } catch (const std::exception& error) {
            logLine(std::string("[QVN] notification permission request failed: ") + error.what());
        }
    }
    thermal->start();
    focus.load();
    rules.restoreStaleInBackground();
    spawn(executor, whileAlive(weak_from_this(), &AppState::startupTask));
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
    const std::shared_ptr<SessionStore> store = session;
    co_await store->resumeIfNeeded();
    if (weak.expired()) co_return;
    refresh();
    const FeedbackStore outbox = feedback;
    co_await outbox.flush();
    if (weak.expired()) co_return;
    co_await refreshHelperStatus();
    if (weak.expired()) co_return;
    co_await refreshPower();
    if (weak.expired()) co_return;
    co_await checkShutdownRule();
    if (weak.expired()) co_return;
    readRunningApps();
}

void AppState::refresh() {
    config.set(session->currentConfig());
    rulesState.set(rules.state());
}

Task<void> AppState::refreshVisibleTab() {
    if (!dashboardVisible.value() || dashboardOccluded || !visibleTab) co_return;
    switch (*visibleTab) {
    case DashboardTab::status:
        coreLoad.start();
        co_await refreshPower();
        break;
    case DashboardTab::timer:
        co_await refreshPower();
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
    spawn(executor, whileAlive(weak_from_this(), &AppState::dashboardShownRefresh));
}

Task<void> AppState::dashboardShownRefresh() {
    const std::weak_ptr<AppState> weak = weak_from_this();
    readRunningApps();
    co_await refreshHelperStatus();
    if (weak.expired()) co_return;
    co_await refreshPower();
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
