// Installing or repairing qvn-helper, reading its flags and the power
// state, and whether the password-less shutdown rule is in place.

#include "QuorvaneApp/State/SessionControl.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Support/Log.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <utility>

namespace qvn {
namespace {

constexpr const char* kHelperKey = "helper";
// Ten rounds with half a second after each failed one give a new helper about 5 seconds of pauses
// to come up, plus the time the probes themselves take.
constexpr int kServingRounds = 10;
constexpr auto kServingPause = std::chrono::milliseconds(500);

// The error_code overload turns a missing path or a failed lookup into false instead of an
// exception. The regular-file test is needed because directories can carry the execute bit too.
bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

void logStep(const char* step, const HelperInstallOutcome& outcome) {
    helperInstallLog(std::string(step) + " ok=" + (outcome.ok ? "true" : "false") + " " + outcome.message);
}

// Files, rules, activation, each only after the one before worked; the
// outcome of the last step run. Blocks its thread.
HelperInstallOutcome runInstallSteps(const HelperInstaller& installer, const std::filesystem::path& source,
                                     const std::string& user) {
    HelperInstallOutcome outcome = installer.installFiles(source);
    logStep("files", outcome);
    // Returning here hands back the outcome of the step that failed, so the banner quotes that
    // step's message and activation never runs without its files and rules.
    if (!outcome.ok) return outcome;
    outcome = installer.installPrivilegedRules(user);
    logStep("rules", outcome);
    if (!outcome.ok) return outcome;
    outcome = installer.activate();
    logStep("activate", outcome);
    return outcome;
}

} // namespace

// The account record belongs to the C library and may be overwritten by a later lookup, so the
// name is copied into the returned string. A user without an entry gives an empty name.
std::string loginName() {
    const passwd* account = ::getpwuid(::getuid());
    return account != nullptr && account->pw_name != nullptr ? account->pw_name : "";
}

void helperInstallLog(std::string_view text) { logLine("[QVN] helper install: " + std::string(text)); }

std::optional<std::filesystem::path> SessionControl::helperSource() const {
    const std::optional<std::string> chosen = context_.variable("QVN_HELPER_SOURCE");
    // A variable that is unset, empty or names something that can't be executed is passed over
    // quietly, and the search goes on in the bundle.
    if (chosen && !chosen->empty() && isExecutableFile(*chosen)) return std::filesystem::path(*chosen);
    const std::optional<MainBundle>& bundle = context_.mainBundle();
    if (!bundle) return std::nullopt;
    const std::array<std::filesystem::path, 2> inBundle{bundle->path() / "Contents" / "Helpers" / "qvn-helper",
                                                         bundle->path() / "qvn-helper"};
    // The first match wins, so a helper in Contents/Helpers hides one at the top of the bundle.
    for (const std::filesystem::path& candidate : inBundle) {
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

Task<bool> SessionControl::installHelper() { return installHelper(lifetime_.ref(*this)); }

Task<bool> SessionControl::installHelper(Ref self) {
    // These live in the coroutine's frame. The hold therefore spans every await below and is freed
    // on whichever co_return ends the installation, which is what keeps a second one from
    // starting.
    std::optional<BusyKeys::Hold> hold;
    std::optional<std::filesystem::path> source;
    std::optional<HelperInstaller> installer;
    MainExecutor* mainExecutor = nullptr;
    // The locked control stays inside this block, so no strong reference is carried across an
    // await. Later blocks lock again and must expect the control to be gone.
    if (const auto control = self.lock()) {
        hold = control->context_.busy().tryHold(kHelperKey);
        if (!hold) {
            helperInstallLog("already running");
            co_return false;
        }
        source = control->helperSource();
        if (!source) {
            control->context_.showBanner(
                "This build has no qvn-helper binary. Run scripts/build-app, or point QVN_HELPER_SOURCE at one.",
                Tone::error);
            helperInstallLog("no helper binary in the bundle");
            co_return false;
        }
        // The steps work on a copy, so they need nothing of this part.
        installer = control->installer_;
        mainExecutor = &control->context_.executor();
    }
    // Still empty only when the lock above failed, in which case mainExecutor is null as well and
    // must not be used.
    if (!installer) co_return false;
    // The lambdas below capture this reference to the frame's own copy, so they never reach into
    // the control from another thread.
    const HelperInstaller& steps = *installer;
    auto install = [&steps, source = *source, user = loginName()] { return runInstallSteps(steps, source, user); };
    const HelperInstallOutcome installed = co_await offMain(*mainExecutor, std::move(install));
    if (!installed.ok) {
        if (const auto control = self.lock()) control->context_.showBanner(installed.message, Tone::error);
        co_return false;
    }

    bool serving = false;
    // Ends on the first answer, after ten misses, or as soon as the control is gone. With an
    // answer in the third round, two pauses have passed.
    for (int round = 0; round < kServingRounds && !serving && !self.expired(); ++round) {
        serving = co_await offMain(*mainExecutor, [&steps] { return steps.v3Serving(); });
        if (!serving) co_await sleepFor(*mainExecutor, kServingPause);
    }
    // Must come before the test of serving: a loop cut short by the control's end also leaves
    // serving false, and would otherwise be taken for a dead helper and rolled back.
    if (self.expired()) co_return false;
    if (!serving) {
        const HelperInstallOutcome restored =
            co_await offMain(*mainExecutor, [&steps] { return steps.restorePrevious(); });
        // The previous helper is restored whether or not the control still lives; only the banner
        // depends on it, while the log gets the result either way.
        if (const auto control = self.lock()) {
            control->context_.showBanner("Helper v3 did not answer. " + restored.message, Tone::error);
        }
        helperInstallLog("v3Serving failed; " + restored.message);
        co_return false;
    }

    // Reached only after v3 has answered, so an installation that had to be rolled back never
    // makes this call.
    co_await offMain(*mainExecutor, [&steps] { steps.retireLegacyHelpers(); });
    // The task is created under the lock but awaited after the lock is released. A task left
    // default-constructed is not valid, which is how the check below learns that the control is
    // gone.
    Task<void> reading;
    if (const auto control = self.lock()) {
        control->store_->setHelperInstalled(true);
        reading = control->refreshHelperStatus();
    }
    if (!reading.valid()) co_return false;
    co_await std::move(reading);
    Task<void> checking;
    if (const auto control = self.lock()) checking = control->checkShutdownRule();
    if (!checking.valid()) co_return false;
    co_await std::move(checking);
    const auto control = self.lock();
    if (!control) co_return false;
    control->context_.showBanner("Helper v3 installed and answering. Sleep control is ready.", Tone::info);
    helperInstallLog("ok");
    co_return true;
}

// The null reader means flags only: publish then leaves the last power snapshot as it was.
Task<void> SessionControl::refreshHelperStatus() { return refreshReadings(lifetime_.ref(*this), helper_, nullptr); }

Task<void> SessionControl::refreshHelperStatusAndPower() {
    return refreshReadings(lifetime_.ref(*this), helper_, power_);
}

// The client is a value: the reads do not need this part to live.
Task<void> SessionControl::refreshReadings(Ref self, HelperClient client, std::shared_ptr<PowerReading> power) {
    // Freed however the read ends, its frame destroyed mid-way included.
    std::optional<BusyKeys::Hold> reading;
    // Shared ownership keeps the store alive while owed sleep is given back, even if the control
    // goes away meanwhile.
    std::shared_ptr<SessionStore> store;
    MainExecutor* executor = nullptr;
    if (const auto control = self.lock()) {
        reading = control->statusReads_.tryHold(kStatusReadKey);
        store = control->store_;
        executor = &control->context_.executor();
    }
    // Either another status read is running or the control is gone. In the first case its flags
    // will do and only the power is read here; in the second refreshPower returns at once.
    if (!reading) {
        if (power) co_await refreshPower(self, std::move(power));
        co_return;
    }
    // Sleep the helper never confirmed giving back is given back first, so
    // the flag read below is the one that stays. When that ENABLE times out
    // the helper has stalled: that is published at once, rather than after
    // another time-out of the flag read.
    Task<std::optional<std::string>> settling = store->giveBackOwedSleep();
    const std::optional<std::string> stalled = co_await std::move(settling);
    // A stall fills the failure and leaves the flags empty, so publish treats it like a failed
    // flag read. Power stays empty too and is fetched at the end.
    Readings readings{std::nullopt, stalled.value_or(""), std::nullopt};
    if (!stalled) {
        // Both captures are copies, so client and reader stay valid on the other thread.
        auto work = [client, power] { return readFlagsAndPower(client, power.get()); };
        readings = co_await offMain(*executor, std::move(work));
    }
    if (const auto control = self.lock()) {
        control->publish(readings);
    } else {
        co_return;
    }
    // Freed before the power read, so that a new flag read need not wait for it.
    reading.reset();
    // Power is still missing when the stall skipped the combined read, or when that read yielded
    // none.
    if (power && !readings.power) co_await refreshPower(self, std::move(power));
}

SessionControl::Readings SessionControl::readFlagsAndPower(const HelperClient& client, PowerReading* power) {
    Readings readings;
    // The exception is kept as text rather than let through, so a helper that fails does not cost
    // the power reading below.
    try {
        readings.flags = client.readFlags();
    } catch (const std::exception& error) {
        readings.failure = error.what();
    }
    if (power != nullptr) readings.power = power->readOnCallingThread();
    return readings;
}

// Flags and error exclude each other: a good read clears the error, a failed one clears both flags
// so no stale value stands beside it. A missing power reading changes nothing.
void SessionControl::publish(const Readings& readings) {
    if (readings.flags) {
        helperSleepDisabled_.setIfChanged(readings.flags->sleepDisabled);
        lowPowerMode_.setIfChanged(readings.flags->lowPowerMode);
        helperError_.setIfChanged(std::nullopt);
    } else {
        helperSleepDisabled_.setIfChanged(std::nullopt);
        lowPowerMode_.setIfChanged(std::nullopt);
        helperError_.setIfChanged(readings.failure);
    }
    if (readings.power) powerSnapshot_.setIfChanged(*readings.power);
}

Task<void> SessionControl::refreshPower() { return refreshPower(lifetime_.ref(*this), power_); }

Task<void> SessionControl::refreshPower(Ref self, std::shared_ptr<PowerReading> reader) {
    if (self.expired()) co_return;
    const PowerSnapshot reading = co_await reader->snapshot();
    if (const auto control = self.lock()) control->powerSnapshot_.setIfChanged(reading);
}

Task<void> SessionControl::checkShutdownRule() { return checkShutdownRule(lifetime_.ref(*this), installer_); }

// The probe is a by-value parameter and so lives in the coroutine's frame, where the lambda's
// reference can reach it during the await.
Task<void> SessionControl::checkShutdownRule(Ref self, HelperInstaller probe) {
    MainExecutor* mainExecutor = nullptr;
    if (const auto control = self.lock()) mainExecutor = &control->context_.executor();
    if (mainExecutor == nullptr) co_return;
    const bool available = co_await offMain(*mainExecutor, [&probe] { return probe.passwordlessShutdownAvailable(); });
    const auto control = self.lock();
    if (!control) co_return;
    control->nuclearReady_.set(available);
    // The config is written only on a difference: a stored false with a probe that finds the rule
    // becomes true and refreshes, while equal values leave the store alone.
    if (available != control->store_->currentConfig().nuclearSudoInstalled) {
        control->store_->setNuclearSudoInstalled(available);
        control->refresh();
    }
}

} // namespace qvn
