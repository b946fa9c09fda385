// Starting and ending keep-awake sessions, following the session store, the
// settings setters and the texts derived from them.

#include "QuorvaneApp/State/SessionControl.hpp"

#include "QuorvaneApp/State/SessionTexts.hpp"
#include "QVNCore/KeepAwake/DisplayAssertion.hpp"
#include "QVNCore/KeepAwake/MacStatus.hpp"
#include "QVNCore/KeepAwake/SessionError.hpp"

#include <algorithm>
#include <utility>

namespace qvn {
namespace {

// Starting and restoring share this key, so neither can begin while the other holds it.
constexpr const char* kSessionKey = "session";
constexpr double kBatteryGraceSeconds = 60;

// The store gets a helper client of its own, made with the same socket path and time limit as the
// helper_ member.
std::shared_ptr<SessionStore> makeSessionStore(MainExecutor& executor, const SessionControl::Uses& uses,
                                               std::shared_ptr<SystemNotifier> notifier) {
    SessionStore::Dependencies dependencies;
    dependencies.helper = std::make_shared<HelperClient>(executor, uses.helperSocketPath, uses.helperTimeoutSeconds);
    dependencies.configURL = uses.configURL;
    dependencies.power = uses.power;
    dependencies.display = std::make_shared<DisplayAssertion>();
    dependencies.notifier = std::move(notifier);
    dependencies.clock = uses.clock;
    dependencies.graceDuration = kBatteryGraceSeconds;
    dependencies.automaticallyTicks = uses.sessionTicks;
    return SessionStore::create(executor, std::move(dependencies));
}

std::string settingsNotSavedText(const std::string& error) {
    return "Settings could not be saved and will be lost at quit: " + error;
}

} // namespace

// Members are initialised in the order the class declares them: store_ has to stay ahead of
// snapshot_ and config_, which take their first values from it.
SessionControl::SessionControl(AppContext& context, Uses uses)
    : context_(context),
      helper_(context.executor(), uses.helperSocketPath, uses.helperTimeoutSeconds),
      power_(uses.power),
      store_(makeSessionStore(context.executor(), uses, context.notifier())),
      installer_(std::move(uses.installer)),
      systemLowPowerMode_(std::move(uses.systemLowPowerMode)),
      snapshot_(store_->snapshot()),
      config_(store_->currentConfig()) {
    // The callback captures a lifetime reference instead of this, because a running task can hold
    // the store longer than this part lives; a late report then finds nothing to lock and is
    // dropped.
    store_->setOnChange([self = lifetime_.ref(*this)](const SessionSnapshot& snapshot) {
        if (const auto live = self.lock()) live->handleSessionChange(snapshot);
    });
}

// Worked out from the published value at each call. The qvn:: prefix is needed here and below,
// since the member of the same name hides the free function.
std::string SessionControl::statusTitle() const { return qvn::statusTitle(snapshot_.value()); }

bool SessionControl::lowMotion() const {
    const LowMotionInputs inputs{context_.variable("QVN_LOW_MOTION"), config_.value().lowMotionInLowPower,
                                 lowPowerMode_.value()};
    // Without a reader for the system switch, Low Power Mode counts as off.
    return qvn::lowMotion(inputs, [this] { return systemLowPowerMode_ && systemLowPowerMode_(); });
}

bool SessionControl::helperReady() const { return qvn::helperReady(helperSleepDisabled_.value(), helperError_.value()); }

std::optional<std::string> SessionControl::batteryWarning() const {
    return qvn::batteryWarning(snapshot_.value(), powerSnapshot_.value(), config_.value());
}

Task<void> SessionControl::start(std::int64_t seconds) {
    return startSession(lifetime_.ref(*this), store_->start(seconds));
}

Task<void> SessionControl::startForever() { return startSession(lifetime_.ref(*this), store_->startForever()); }

// `starting` is the store's start, not yet run: it is dropped unrun when the
// action returns early.
Task<void> SessionControl::startSession(Ref self, Task<void> starting) {
    // The hold is a local of the coroutine, so the key stays taken across the await below.
    std::optional<BusyKeys::Hold> hold;
    if (const auto control = self.lock(); control && control->context_.shuttingDown().isOpen()) {
        hold = control->context_.busy().tryHold(kSessionKey);
    }
    // Empty when the part is gone, the gate is closed or the key is taken; all three end quietly,
    // without a banner.
    if (!hold) co_return;
    std::optional<std::string> failure;
    try {
        co_await std::move(starting);
    } catch (const SessionError& error) {
        // Only a SessionError becomes banner text; another exception leaves through the task. The
        // text is copied because the error ends with this handler.
        failure = error.what();
    }
    // Locked afresh after the await, as the part may have gone while the store worked.
    const auto control = self.lock();
    if (!control) co_return;
    if (failure) {
        control->context_.showBanner(*failure, Tone::error);
    } else if (!control->store_->saveFailure()) {
        // A successful start removes an older message, except while saving fails: that warning is
        // shown once per failing spell, so clearing it here would lose it.
        control->context_.clearBanner();
    }
    control->refresh();
}

Task<RestoreSleepOutcome> SessionControl::restoreSleep() { return restoreSleep(lifetime_.ref(*this), store_); }

// The store comes in as its own shared pointer, so sleep is still given back and the outcome still
// returned when the part goes away during the stop.
Task<RestoreSleepOutcome> SessionControl::restoreSleep(Ref self, std::shared_ptr<SessionStore> store) {
    std::optional<BusyKeys::Hold> hold;
    if (const auto control = self.lock()) hold = control->context_.busy().tryHold(kSessionKey);
    if (!hold) co_return RestoreSleepOutcome{RestoreSleepOutcome::Kind::skippedBusy, {}};
    co_await store->stop("");
    RestoreSleepOutcome outcome;
    // The result of the stop is read from lastError; without an error the outcome keeps its
    // default kind, restored.
    if (const std::optional<std::string>& error = store->lastError()) {
        outcome = {RestoreSleepOutcome::Kind::failed, sleepNotRestoredText(*error)};
    }
    const auto control = self.lock();
    if (!control) co_return outcome;
    control->refresh();
    // Shown after refresh, which may raise a save warning, so the sleep failure is the last banner
    // set.
    if (outcome.kind == RestoreSleepOutcome::Kind::failed) control->context_.showBanner(outcome.message, Tone::error);
    co_return outcome;
}

void SessionControl::handleSessionChange(const SessionSnapshot& snapshot) {
    // Compared before the next line overwrites the previous snapshot; afterwards the change from
    // active to idle could no longer be seen.
    const bool ended = snapshot_.value().isActive() && !snapshot.isActive();
    snapshot_.setIfChanged(snapshot);
    // A session that ended on its own (run out, battery protection) while
    // the helper could not switch sleep back on. A run-out session is
    // reported idle once before the store asks the helper and once after,
    // so the outcome may come with the report that follows the end.
    const std::optional<std::string>& error = store_->lastError();
    // For a run-out session, the first idle report has ended true and, with no error yet, sets
    // awaitingEndOutcome_. The second has ended false, but the flag lets its error through to the
    // banner. If it brings no error, the else branch clears the flag, so a later, unrelated error
    // is not blamed on this end.
    if ((ended || awaitingEndOutcome_) && !snapshot.isActive() && error) {
        context_.showBanner(sleepNotRestoredText(*error), Tone::error);
        awaitingEndOutcome_ = false;
    } else {
        awaitingEndOutcome_ = ended;
    }
    config_.setIfChanged(store_->currentConfig());
    noteSaveOutcome();
}

void SessionControl::refresh() {
    config_.set(store_->currentConfig());
    noteSaveOutcome();
}

void SessionControl::publishConfigChange() {
    config_.setIfChanged(store_->currentConfig());
    noteSaveOutcome();
}

std::optional<std::string> SessionControl::saveWarning() const {
    const auto& failure = store_->saveFailure();
    return failure ? std::optional(settingsNotSavedText(*failure)) : std::nullopt;
}

// Once per spell of failing saves: every save of the spell fails the same
// way, and a banner at each would hide any other message.
void SessionControl::noteSaveOutcome() {
    const std::optional<std::string> warning = saveWarning();
    // Saves that fail, fail, succeed and fail again show the banner at the first and the fourth,
    // because the success resets saveFailing_.
    if (warning && !saveFailing_) context_.showBanner(*warning, Tone::error);
    saveFailing_ = warning.has_value();
}

Task<void> SessionControl::resumeIfNeeded() {
    // The local copy keeps the store alive while it resumes; nothing after the await touches this
    // part.
    const std::shared_ptr<SessionStore> store = store_;
    co_await store->resumeIfNeeded();
}

// The store keeps 3 to 99; 100 is let through here and dropped there.
void SessionControl::setBatteryWarnPercents(std::vector<std::int64_t> percents) {
    std::erase_if(percents, [](std::int64_t percent) { return percent < 3 || percent > 100; });
    std::ranges::sort(percents);
    // unique drops only neighbouring duplicates, hence the sort before it: 20, 5, 2, 20 becomes 5,
    // 20 once 2 is filtered out.
    percents.erase(std::unique(percents.begin(), percents.end()), percents.end());
    store_->setBatteryWarnPercents(std::move(percents));
    publishConfigChange();
}

void SessionControl::toggleBatteryWarnPercent(std::int64_t percent) {
    // Starts from the store's own list, not the published copy, so a change not yet published is
    // not undone.
    std::vector<std::int64_t> percents = store_->currentConfig().batteryWarnPercents;
    // erase returns how many entries it removed: with 10 and 20 set, toggling 20 leaves 10, while
    // toggling 5 removes none and appends it.
    if (std::erase(percents, percent) == 0) percents.push_back(percent);
    store_->setBatteryWarnPercents(std::move(percents));
    publishConfigChange();
}

void SessionControl::completeSetup() {
    // save deduces its value type from both the setter and the argument, so the two must match
    // exactly; hence the explicit std::string.
    save(&SessionStore::completeSetup, std::string(Onboarding::currentTourVersion));
}

void SessionControl::markTourSeen() {
    // Any other recorded version, older or empty, differs from the current one and is replaced.
    if (store_->currentConfig().tourSeenVersion == Onboarding::currentTourVersion) return;
    store_->setTourSeenVersion(std::string(Onboarding::currentTourVersion));
    publishConfigChange();
}

} // namespace qvn
