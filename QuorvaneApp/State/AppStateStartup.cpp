// Start-up, the health tick and the refreshes that keep the published
// mirrors current outside the parts' own timers.

#include "QuorvaneApp/State/AppState.hpp"

#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Support/Log.hpp"
#include "platform/UserNotifications.hpp"

namespace qvn {
namespace {

void requestNotificationPermission() {
    try {
        platform::requestUserNotificationAuthorization({"alert", "sound"});
    } catch (const std::exception& error) {
        logLine(std::string("[QVN] notification permission request failed: ") + error.what());
    }
}

} // namespace

void AppState::start() {
    // The bare executable has no identity to ask with. Asked a turn later,
    // like any answer of the system's: the first control request need not
    // wait for it.
    const std::optional<MainBundle>& bundle = context_.mainBundle();
    if (bundle && bundle->identifier()) context_.executor().post(requestNotificationPermission);
    backpack_.thermalGuard().start();
    focusControl_.focus().load();
    workload_.rules().restoreStaleInBackground();
    startTimers();
    spawn(context_.executor(), whileAlive(weak_from_this(), &AppState::startupTask));
}

void AppState::startTimers() {
    dashboard_.updateUITimer();
    workload_.startRulesTimer();
    if (healthTimer_) return;
    healthTimer_.emplace(context_.executor(), kHealthInterval, [this] {
        if (!context_.shuttingDown().isOpen()) return;
        spawn(context_.executor(), whileAlive(weak_from_this(), &AppState::healthTick));
    });
}

// Every step runs whatever the one before found; each reports its own
// failures.
Task<void> AppState::startupTask() {
    const std::weak_ptr<AppState> weak = weak_from_this();
    co_await session_.resumeIfNeeded();
    if (weak.expired()) co_return;
    refresh();
    const FeedbackStore outbox = feedback;
    co_await outbox.flush();
    if (weak.expired()) co_return;
    co_await session_.refreshHelperStatusAndPower();
    if (weak.expired()) co_return;
    backpack_.syncHealth();
    co_await session_.checkShutdownRule();
    if (weak.expired()) co_return;
    workload_.readRunningApps();
    co_await workload_.tickRules();
    if (weak.expired() || !session_.config().value().backpack.enabled) co_return;
    backpack_.startBackpackTimer();
    co_await backpack_.backpackTick();
}

Task<void> AppState::healthTick() {
    const std::weak_ptr<AppState> weak = weak_from_this();
    co_await session_.refreshHelperStatusAndPower();
    if (weak.expired()) co_return;
    co_await workload_.refreshFrozenNames();
    if (weak.expired()) co_return;
    backpack_.syncHealth();
}

void AppState::refresh() {
    session_.refresh();
    workload_.publishRulesState();
    focusControl_.updateFocusWatcher();
}

} // namespace qvn
