/*
 * Ties the Focus controller to the workload part: it passes on the controller's snapshots, reads
 * the app lists again after a vault change and runs the front-app watcher only while the rules
 * need it. The coroutines here are static and hold a LifetimeRef instead of `this`, so one that
 * resumes after this part is gone ends without touching it.
 */
#include "QuorvaneApp/State/FocusControl.hpp"

#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <chrono>
#include <utility>

namespace qvn {

FocusControl::FocusControl(AppContext& context, WorkloadControl& workload, FocusController::Setup setup)
    : context_(context),
      workload_(workload),
      focus_(context.executor(), std::move(setup)),
      installedApps_(context.executor()),
      focusState_(focus_.snapshot.value()) {
    // focusState_ was seeded with the controller's current snapshot above; the subscription
    // carries the later ones.
    snapshotDelivery_ = focus_.snapshot.subscribeOn(
        context.executor(), [self = lifetime_.ref(*this)](const FocusSnapshot& snapshot) {
            if (const auto live = self.lock()) live->focusState_.setIfChanged(snapshot);
        });
    // A vault or restore moved an app bundle, so the running apps and the
    // installed apps change with it.
    focus_.onVaultChanged = [self = lifetime_.ref(*this), &executor = context.executor()] {
        spawn(executor, afterVaultChange(self));
    };
}

Task<void> FocusControl::afterVaultChange(LifetimeRef<FocusControl> self) {
    Task<void> focusApps;
    if (const auto live = self.lock()) {
        live->workload_.readRunningApps();
        focusApps = live->refreshFocusApps(true);
    }
    // The task is made under the lock but awaited outside it, so `live` is not held while the scan
    // is suspended.
    if (focusApps.valid()) co_await std::move(focusApps);
}

Task<void> FocusControl::refreshFocusAppsFor(LifetimeRef<FocusControl> self, bool force) {
    std::vector<InstalledApp> apps;
    Task<std::vector<InstalledApp>> scan;
    if (const auto live = self.lock()) {
        // Looked at before the cache, so showing the tab again costs no scan and no eligibility
        // checks once the list is filled.
        if (!force && !live->installedFocusApps_.value().empty()) co_return;
        if (!force && live->installedApps_.cache()) apps = *live->installedApps_.cache();
        else scan = live->installedApps_.refresh();
    } else {
        co_return;
    }
    if (scan.valid()) apps = co_await std::move(scan);
    // This part may have gone while the scan ran, so the reference is locked afresh before any
    // member is used.
    const auto live = self.lock();
    if (!live) co_return;
    std::map<std::string, VaultEligibility> eligibility;
    // Must run before `apps` is moved out below. If two installed apps share a bundle id, the
    // later one's verdict stays.
    for (const InstalledApp& app : apps) eligibility[app.bundleId] = live->focus_.vault.eligibility(app.bundleId, app.path);
    live->installedFocusApps_.setIfChanged(std::move(apps));
    live->focusVaultEligibility_.setIfChanged(std::move(eligibility));
}

Task<void> FocusControl::showFocusTab() {
    focus_.publish();
    workload_.readRunningApps();
    return refreshFocusApps(false);
}

void FocusControl::updateFocusWatcher() {
    const bool needed = workload_.rulesState().value().activeCount() > 0 || !workload_.rules().controlled().empty();
    if (!needed) {
        if (focusWatcher_) focusWatcher_->stop();
        return;
    }
    // A stopped watcher is kept and started again later, so its callback is set just once.
    if (!focusWatcher_) {
        focusWatcher_.emplace(context_.frontApps(), context_.executor(), kWatcherPollInterval);
        focusWatcher_->setOnChange([this](const std::optional<std::string>&) { frontAppChanged(); });
    }
    focusWatcher_->start();
}

// The watcher calls on the main executor and ends with this part.
void FocusControl::frontAppChanged() {
    if (!context_.shuttingDown().isOpen()) return;
    spawn(context_.executor(), whileAlive(lifetime_.ref(*this), &FocusControl::tickRules));
}

std::optional<std::string> FocusControl::frontBundleId() const {
    if (focusWatcher_ && focusWatcher_->currentBundleId()) return focusWatcher_->currentBundleId();
    return context_.frontmostBundleId();
}

} // namespace qvn
