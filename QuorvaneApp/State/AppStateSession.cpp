// Starting and ending keep-awake sessions, and following the session store.

#include "QuorvaneApp/State/AppState.hpp"

#include "QVNCore/KeepAwake/SessionError.hpp"

namespace qvn {
namespace {

constexpr const char* kSessionKey = "session";

std::string sleepNotRestoredText(const std::string& error) {
    return "Sleep was not restored: " + error + ". Retry, or use Install / Repair.";
}

} // namespace

Task<void> AppState::start(std::int64_t seconds) { co_await startSession(session->start(seconds)); }

Task<void> AppState::startForever() { co_await startSession(session->startForever()); }

// `starting` is the store's start, not yet run: it is dropped unrun when the
// action returns early.
Task<void> AppState::startSession(Task<void> starting) {
    if (!shuttingDown.isOpen()) co_return;
    const auto hold = busy.tryHold(kSessionKey);
    if (!hold) co_return;
    const std::weak_ptr<AppState> weak = weak_from_this();
    std::optional<std::string> failure;
    try {
        co_await std::move(starting);
    } catch (const SessionError& error) {
        failure = error.what();
    }
    if (weak.expired()) co_return;
    if (failure) {
        banner.set(Banner::make(*failure, Tone::error));
    } else {
        banner.setIfChanged(std::nullopt);
    }
    refresh();
}

Task<RestoreSleepOutcome> AppState::restoreSleep() {
    const auto hold = busy.tryHold(kSessionKey);
    if (!hold) co_return RestoreSleepOutcome{RestoreSleepOutcome::Kind::skippedBusy, {}};
    const std::weak_ptr<AppState> weak = weak_from_this();
    const std::shared_ptr<SessionStore> store = session;
    co_await store->stop("");
    RestoreSleepOutcome outcome;
    if (const std::optional<std::string>& error = store->lastError()) {
        outcome = {RestoreSleepOutcome::Kind::failed, sleepNotRestoredText(*error)};
    }
    if (weak.expired()) co_return outcome;
    refresh();
    if (outcome.kind == RestoreSleepOutcome::Kind::failed) banner.set(Banner::make(outcome.message, Tone::error));
    co_return outcome;
}

void AppState::handleSessionChange(const SessionSnapshot& snapshot) {
    const bool ended = sessionSnapshot.value().isActive() && !snapshot.isActive();
    sessionSnapshot.setIfChanged(snapshot);
    // A session that ended on its own (run out, battery protection) while
    // the helper could not switch sleep back on. A run-out session is
    // reported idle once before the store asks the helper and once after,
    // so the outcome may come with the report that follows the end.
    const std::optional<std::string>& error = session->lastError();
    if ((ended || awaitingEndOutcome_) && !snapshot.isActive() && error) {
        banner.set(Banner::make(sleepNotRestoredText(*error), Tone::error));
        awaitingEndOutcome_ = false;
    } else {
        awaitingEndOutcome_ = ended;
    }
    config.setIfChanged(session->currentConfig());
}

} // namespace qvn
