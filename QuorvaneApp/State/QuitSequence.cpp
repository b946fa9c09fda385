/*
 * Carries out the quit in two parts: request closes the gate and calls the immediate hooks, then
 * spawns a task that awaits the restoring steps and calls the finish hook last. That task shares
 * ownership of the AppState, so the state outlives every step.
 */
#include "QuorvaneApp/State/QuitSequence.hpp"

#include "QuorvaneApp/State/GivingBackStep.hpp"
#include "QuorvaneApp/State/ProcessEnd.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <string>
#include <utility>

namespace qvn {
namespace {

// Hooks may be left unset; calling an empty std::function would throw.
void call(const std::function<void()>& hook) {
    if (hook) hook();
}

Task<void> step(const char* name, Task<void> work) { return givingBackStep("quit", name, std::move(work)); }

Task<void> restoreFocus(std::shared_ptr<AppState> state) {
    state->focusControl().focus().stopSession();
    co_return;
}

Task<void> tearDownFrost(std::shared_ptr<AppState> state) {
    state->workload().frost().tearDown();
    co_return;
}

Task<void> thawFrozenApps(std::shared_ptr<AppState> state) {
    co_await state->workload().sampler()->thawAll(std::nullopt);
}

Task<void> finishAfterRestore(std::shared_ptr<AppState> state, std::function<void()> finish) {
    co_await restoreBeforeQuit(std::move(state));
    call(finish);
}

} // namespace

Task<void> restoreBeforeQuit(std::shared_ptr<AppState> state) {
    co_await step("focus", restoreFocus(state));
    co_await step("frost", tearDownFrost(state));
    co_await step("sleep", state->session().shutdown());
    co_await step("frozen apps", thawFrozenApps(state));
    co_await step("app rules", state->workload().rules().restoreAll());
    co_await step("agent rules", state->leases().agentRules()->restoreAll());
}

QuitSequence::QuitSequence(std::shared_ptr<AppState> state, Hooks hooks)
    : state_(std::move(state)), hooks_(std::move(hooks)) {}

void QuitSequence::request() {
    if (terminating_) {
        call(hooks_.exitNow);
        return;
    }
    // Set before any hook runs, so a request made from inside one already counts as the second.
    terminating_ = true;
    state_->context().shuttingDown().latchQuit();
    call(hooks_.stopControlServer);
    call(hooks_.saveFrame);
    // The task gets its own copies of the state pointer and the hook, so it does not depend on
    // this object while it runs.
    spawn(state_->context().executor(), finishAfterRestore(state_, hooks_.finish));
}

void QuitSequence::defaultExitNow() { endAtOnce(0); }

} // namespace qvn
