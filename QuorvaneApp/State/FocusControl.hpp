#pragma once
// Focus control: the Focus controller with its published snapshot, the
// installed apps for the Focus tab with their vault eligibility, and the
// front-app watcher that the app rules need. The watcher is made once, over
// the context's front-app workspace, then only started and stopped; each
// change of the front app spawns a rules tick that holds this part through
// its lifetime, and with the shutting-down gate closed a change starts
// nothing. Only this part sets its published fields. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/FocusAppMode.hpp"
#include "QuorvaneApp/State/FocusController.hpp"
#include "QuorvaneApp/State/InstalledAppsStore.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Subscription.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Services/FocusWatcher.hpp"
#include "QVNCore/Services/VaultError.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class FocusControl {
public:
    static constexpr Duration kWatcherPollInterval = std::chrono::milliseconds(700);

    // `setup` places and clocks the Focus controller.
    FocusControl(AppContext& context, WorkloadControl& workload, FocusController::Setup setup);
    FocusControl(const FocusControl&) = delete;
    FocusControl& operator=(const FocusControl&) = delete;

    AppContext& context() { return context_; }

    // Over the configuration folder; its vault changes read the running and
    // the installed apps again on a later turn.
    FocusController& focus() { return focus_; }
    const FocusController& focus() const { return focus_; }
    InstalledAppsStore& installedApps() { return installedApps_; }
    const InstalledAppsStore& installedApps() const { return installedApps_; }

    // The controller's snapshot, delivered on a later turn than its change.
    const Published<FocusSnapshot>& focusState() const { return focusState_; }
    const Published<std::vector<InstalledApp>>& installedFocusApps() const { return installedFocusApps_; }
    const Published<std::map<std::string, VaultEligibility>>& focusVaultEligibility() const {
        return focusVaultEligibility_;
    }

    // One app's Focus mode, as the Focus tab and the control API set it.
    Task<void> setFocusMode(std::string bundleId, std::string name, std::string path, FocusAppMode mode) {
        return focus_.setMode(std::move(bundleId), std::move(name), std::move(path), mode);
    }
    // The installed apps for the Focus tab and their vault eligibility.
    // Without force, a filled list stays and a cached scan is taken.
    Task<void> refreshFocusApps(bool force) { return refreshFocusAppsFor(lifetime_.ref(*this), force); }
    // The Focus tab comes to show: the snapshot and the running apps now,
    // then the installed apps unless already listed.
    Task<void> showFocusTab();

    // Starts the watcher while an eco or auto rule exists or an app is under
    // rule control; stops it otherwise.
    void updateFocusWatcher();
    bool isWatching() const { return focusWatcher_ && focusWatcher_->isStarted(); }
    // The app the watcher last saw in front, else the workspace's frontmost
    // app; nothing when there is none.
    std::optional<std::string> frontBundleId() const;

private:
    friend class PartFixtureAccess;

    static Task<void> refreshFocusAppsFor(LifetimeRef<FocusControl> self, bool force);
    static Task<void> afterVaultChange(LifetimeRef<FocusControl> self);
    void frontAppChanged();
    Task<void> tickRules() { return workload_.tickRules(); }

    AppContext& context_;
    WorkloadControl& workload_;
    FocusController focus_;
    InstalledAppsStore installedApps_;
    Published<FocusSnapshot> focusState_;
    Published<std::vector<InstalledApp>> installedFocusApps_;
    Published<std::map<std::string, VaultEligibility>> focusVaultEligibility_;
    Subscription snapshotDelivery_;
    std::optional<FocusWatcher> focusWatcher_;
    Lifetime lifetime_;
};

} // namespace qvn
