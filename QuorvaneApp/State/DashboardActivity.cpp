/*
 * Turns reports about the dashboard window and the session into running work. Showing or
 * uncovering the window, or staying on a tab for the settle delay, leads to updateTabActivity,
 * which sets the two tab timers and spawns the visible tab's reads; hiding or covering only stops
 * those timers. refreshVisibleTab does similar reads but awaits them. The UI timer follows the
 * session alone, whether or not the dashboard is on screen.
 */
#include "QuorvaneApp/State/DashboardActivity.hpp"

#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/Sleep.hpp"

#include <utility>

namespace qvn {

// sessionWatch_ is declared after uiTimer_, so its callback finds uiTimer_ built and the watch
// ends before uiTimer_ is destroyed. lifetime_ is declared last and so goes first, ahead of the
// members that waiting work would use.
DashboardActivity::DashboardActivity(AppContext& context, SessionControl& session, WorkloadControl& workload,
                                     BlockersAndDisk& blockers, BackpackControl& backpack, FocusControl& focus,
                                     CoreLoadModel::ReaderFactory coreLoadReaders)
    : context_(context),
      session_(session),
      workload_(workload),
      blockers_(blockers),
      backpack_(backpack),
      focus_(focus),
      coreLoad_(context.executor(), std::move(coreLoadReaders)),
      navigation_(context.executor(), *this, initialTab(context.variables()),
                  [this](DashboardTab tab) { setVisibleTab(tab); }),
      sessionWatch_(session.snapshot().subscribe([this](const SessionSnapshot&) { updateUITimer(); })) {}

// An empty visibleTab_ equals neither tab, so this is false until the first tab report.
bool DashboardActivity::memoryOnScreen() const {
    return dashboardVisible_.value() && !dashboardOccluded_ &&
           (visibleTab_ == DashboardTab::workload || visibleTab_ == DashboardTab::disk);
}

void DashboardActivity::requestTab(DashboardTab tab) {
    // The tab is set before the nonce is raised, because the navigation takes the requested tab
    // when the nonce reaches it.
    requestedTab_.set(tab);
    tabRequestNonce_.set(tabRequestNonce_.value() + 1);
}

std::optional<DashboardTab> DashboardActivity::takeRequestedTab() {
    std::optional<DashboardTab> requested = requestedTab_.value();
    requestedTab_.setIfChanged(std::nullopt);
    return requested;
}

void DashboardActivity::spawnWhileAlive(Task<void> (DashboardActivity::*action)()) {
    spawn(context_.executor(), whileAlive(lifetime_.ref(*this), action));
}

void DashboardActivity::setDashboardVisible(bool visible) {
    if (dashboardVisible_.value() == visible) return;
    dashboardVisible_.set(visible);
    if (!visible) {
        stopTabTimers();
        return;
    }
    // Cleared before updateTabActivity, which starts nothing while occluded; a cover reported
    // before the window was hidden would otherwise still count.
    dashboardOccluded_ = false;
    spawnWhileAlive(&DashboardActivity::dashboardShownRefresh);
    updateTabActivity();
}

Task<void> DashboardActivity::dashboardShownRefresh() {
    const auto self = lifetime_.ref(*this);
    workload_.readRunningApps();
    co_await workload_.tickRules();
    // This object may be gone once tickRules finishes, so session_ is reached only past this
    // check.
    if (self.expired()) co_return;
    co_await session_.refreshHelperStatusAndPower();
}

void DashboardActivity::setDashboardOccluded(bool occluded) {
    if (dashboardOccluded_ == occluded) return;
    dashboardOccluded_ = occluded;
    if (occluded) {
        stopTabTimers();
    } else {
        updateTabActivity();
    }
}

void DashboardActivity::stopTabTimers() {
    workload_.stopMemoryTimer();
    coreLoad_.stop();
}

// Each change gets its own generation, so only the last one settles. Going to Disk, Timer and Disk
// again within 80 ms spawns generations 1, 2 and 3; the first and third both name the visible tab,
// but only 3 matches. The old tab's timers run on until then.
void DashboardActivity::setVisibleTab(DashboardTab tab) {
    if (visibleTab_ == tab) return;
    visibleTab_ = tab;
    spawn(context_.executor(), settleTab(lifetime_.ref(*this), context_.executor(), ++tabActivityGeneration_, tab));
}

// Static, with the executor passed in, so the wait needs nothing from this object; after it,
// everything goes through the locked reference.
Task<void> DashboardActivity::settleTab(LifetimeRef<DashboardActivity> self, MainExecutor& executor,
                                        std::int64_t generation, DashboardTab tab) {
    co_await sleepFor(executor, kTabSettleDelay);
    const auto live = self.lock();
    if (live && live->tabActivityGeneration_ == generation && live->visibleTab_ == tab) live->updateTabActivity();
}

void DashboardActivity::updateTabActivity() {
    // CoreLoadModel::start does nothing while started, so this stop is what gives the Status tab a
    // freshly primed reader. It also covers every other tab, none of which uses the core grid.
    coreLoad_.stop();
    if (!dashboardVisible_.value() || dashboardOccluded_ || !visibleTab_) {
        workload_.stopMemoryTimer();
        return;
    }
    if (*visibleTab_ == DashboardTab::workload) {
        workload_.startMemoryTimer();
    } else {
        workload_.stopMemoryTimer();
    }
    switch (*visibleTab_) {
    case DashboardTab::status:
        coreLoad_.start();
        spawnWhileAlive(&DashboardActivity::statusTabWork);
        break;
    case DashboardTab::timer:
        spawnWhileAlive(&DashboardActivity::timerTabWork);
        break;
    case DashboardTab::workload:
        workload_.readRunningApps();
        spawnWhileAlive(&DashboardActivity::workloadTabWork);
        break;
    case DashboardTab::focus:
        spawn(context_.executor(), focus_.showFocusTab());
        break;
    case DashboardTab::disk:
        spawnWhileAlive(&DashboardActivity::diskTabWork);
        break;
    case DashboardTab::blockers:
        spawn(context_.executor(), blockers_.refreshAssertions());
        break;
    case DashboardTab::settings:
        break;
    }
}

Task<void> DashboardActivity::statusTabWork() {
    const auto self = lifetime_.ref(*this);
    co_await session_.refreshPower();
    if (const auto live = self.lock()) live->backpack_.syncHealth();
}

Task<void> DashboardActivity::timerTabWork() { co_await session_.refreshPower(); }

Task<void> DashboardActivity::workloadTabWork() {
    const auto self = lifetime_.ref(*this);
    co_await workload_.refreshMemory(false);
    if (self.expired()) co_return;
    co_await workload_.tickRules();
}

Task<void> DashboardActivity::diskTabWork() {
    const auto self = lifetime_.ref(*this);
    co_await workload_.refreshMemory(false);
    if (self.expired()) co_return;
    co_await blockers_.scanDiskIfNeeded();
}

Task<void> DashboardActivity::focusTabWork() {
    co_await focus_.showFocusTab();
}

// The lifetime is taken before the task starts: a spawned refresh starts
// on a later turn, when this part may be gone.
Task<void> DashboardActivity::refreshVisibleTab() {
    return whileAlive(lifetime_.ref(*this), &DashboardActivity::refreshVisibleTabNow);
}

// Awaits the work instead of spawning it, so the caller's task ends when the reads are done. It
// leaves running timers alone: on the Status tab, start keeps a reader that is already sampling.
Task<void> DashboardActivity::refreshVisibleTabNow() {
    if (!dashboardVisible_.value() || dashboardOccluded_ || !visibleTab_) co_return;
    const auto self = lifetime_.ref(*this);
    switch (*visibleTab_) {
    case DashboardTab::status:
        coreLoad_.start();
        co_await statusTabWork();
        break;
    case DashboardTab::timer:
        co_await timerTabWork();
        break;
    case DashboardTab::workload:
        co_await workload_.refreshMemory(false);
        if (self.expired()) co_return;
        workload_.readRunningApps();
        co_await workload_.tickRules();
        break;
    case DashboardTab::focus:
        co_await focusTabWork();
        break;
    case DashboardTab::disk:
        co_await diskTabWork();
        break;
    case DashboardTab::blockers:
        co_await blockers_.refreshAssertions();
        break;
    case DashboardTab::settings:
        break;
    }
}

void DashboardActivity::updateUITimer() {
    if (session_.snapshot().value().kind != SessionKind::timed) {
        uiTimer_.reset();
        return;
    }
    // A change from one timed session to another keeps the running timer and its rhythm.
    if (uiTimer_) return;
    uiTimer_.emplace(context_.executor(), kUIInterval, [this] {
        if (!context_.shuttingDown().isOpen()) return;
        // Posted to a later turn because uiTick can reset uiTimer_, which would destroy the timer
        // inside its own callback. By then this object may be gone, hence the lock.
        context_.executor().post([self = lifetime_.ref(*this)] {
            if (const auto live = self.lock()) live->uiTick();
        });
    });
}

void DashboardActivity::uiTick() {
    session_.mirrorCountdown();
    backpack_.syncThermalLevel();
    // Read after mirrorCountdown, so a session no longer timed by then ends the timer on this same
    // tick.
    if (session_.snapshot().value().kind != SessionKind::timed) uiTimer_.reset();
}

} // namespace qvn
