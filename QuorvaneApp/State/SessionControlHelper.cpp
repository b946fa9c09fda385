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
constexpr int kServingRounds = 10;
constexpr auto kServingPause = std::chrono::milliseconds(500);

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The name the sudo rules are written for, as sudo itself knows the user.
std::string loginName() {
    const passwd* account = ::getpwuid(::getuid());
    return account != nullptr && account->pw_name != nullptr ? account->pw_name : "";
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
    if (!outcome.ok) return outcome;
    outcome = installer.installPrivilegedRules(user);
    logStep("rules", outcome);
    if (!outcome.ok) return outcome;
    outcome = installer.activate();
    logStep("activate", outcome);
    return outcome;
}

} // namespace

void helperInstallLog(std::string_view text) { logLine("[QVN] helper install: " + std::string(text)); }

std::optional<std::filesystem::path> SessionControl::helperSource() const {
    const std::optional<std::string> chosen = context_.variable("QVN_HELPER_SOURCE");
    if (chosen && !chosen->empty() && isExecutableFile(*chosen)) return std::filesystem::path(*chosen);
    const std::optional<MainBundle>& bundle = context_.mainBundle();
    if (!bundle) return std::nullopt;
    const std::array<std::filesystem::path, 2> inBundle{bundle->path() / "Contents" / "Helpers" / "qvn-helper",
                                                         bundle->path() / "qvn-helper"};
    for (const std::filesystem::path& candidate : inBundle) {
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

Task<bool> SessionControl::installHelper() {
    const auto hold = context_.busy().tryHold(kHelperKey);
    if (!hold) {
        helperInstallLog("already running");
        co_return false;
    }
    const std::optional<std::filesystem::path> source = helperSource();
    if (!source) {
        context_.showBanner(
            "This build has no qvn-helper binary. Run scripts/build-app, or point QVN_HELPER_SOURCE at one.",
            Tone::error);
        helperInstallLog("no helper binary in the bundle");
        co_return false;
    }
    const auto self = lifetime_.ref(*this);
    MainExecutor& mainExecutor = context_.executor();
    // The steps work on a copy, so they need nothing of this part.
    const HelperInstaller steps = installer_;
    auto install = [&steps, source = *source, user = loginName()] { return runInstallSteps(steps, source, user); };
    const HelperInstallOutcome installed = co_await offMain(mainExecutor, std::move(install));
    if (self.expired()) co_return false;
    if (!installed.ok) {
        context_.showBanner(installed.message, Tone::error);
        co_return false;
    }

    bool serving = false;
    for (int round = 0; round < kServingRounds && !serving; ++round) {
        serving = co_await offMain(mainExecutor, [&steps] { return steps.v3Serving(); });
        if (!serving) co_await sleepFor(mainExecutor, kServingPause);
    }
    if (self.expired()) co_return false;
    if (!serving) {
        const HelperInstallOutcome restored =
            co_await offMain(mainExecutor, [&steps] { return steps.restorePrevious(); });
        if (self.expired()) co_return false;
        context_.showBanner("Helper v3 did not answer. " + restored.message, Tone::error);
        helperInstallLog("v3Serving failed; " + restored.message);
        co_return false;
    }

    co_await offMain(mainExecutor, [&steps] { steps.retireLegacyHelpers(); });
    if (self.expired()) co_return false;
    store_->setHelperInstalled(true);
    co_await refreshHelperStatus();
    if (self.expired()) co_return false;
    co_await checkShutdownRule();
    if (self.expired()) co_return false;
    context_.showBanner("Helper v3 installed and answering. Sleep control is ready.", Tone::info);
    helperInstallLog("ok");
    co_return true;
}

Task<void> SessionControl::refreshHelperStatus() {
    // Freed however the read ends, its frame destroyed mid-way included.
    const auto reading = statusReads_.tryHold(kStatusReadKey);
    if (!reading) co_return;
    const auto self = lifetime_.ref(*this);
    // The client is a value: the reads do not need this part to live.
    HelperClient client = helper_;
    std::optional<std::pair<bool, bool>> flags;
    std::string failure;
    try {
        const bool sleepDisabled = co_await client.sleepDisabled();
        const bool lowPower = co_await client.lowPowerMode();
        flags.emplace(sleepDisabled, lowPower);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (self.expired()) co_return;
    if (flags) {
        helperSleepDisabled_.setIfChanged(flags->first);
        lowPowerMode_.setIfChanged(flags->second);
        helperError_.setIfChanged(std::nullopt);
    } else {
        helperSleepDisabled_.setIfChanged(std::nullopt);
        lowPowerMode_.setIfChanged(std::nullopt);
        helperError_.setIfChanged(failure);
    }
}

Task<void> SessionControl::refreshPower() {
    const auto self = lifetime_.ref(*this);
    const std::shared_ptr<PowerReading> reader = power_;
    const PowerSnapshot reading = co_await reader->snapshot();
    if (self.expired()) co_return;
    powerSnapshot_.setIfChanged(reading);
}

Task<void> SessionControl::checkShutdownRule() {
    const auto self = lifetime_.ref(*this);
    const HelperInstaller probe = installer_;
    const bool available =
        co_await offMain(context_.executor(), [&probe] { return probe.passwordlessShutdownAvailable(); });
    if (self.expired()) co_return;
    nuclearReady_.set(available);
    if (available != store_->currentConfig().nuclearSudoInstalled) {
        store_->setNuclearSudoInstalled(available);
        refresh();
    }
}

} // namespace qvn
