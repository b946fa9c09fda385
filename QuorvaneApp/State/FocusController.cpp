/*
 * Joins the Focus rules, the vault and the challenge to the workspace: an app that comes to the
 * front is judged by the shield, hidden if not allowed, and met with a challenge if blocked.
 * load() reads both stores and starts the observing, so activations are enforced only after it.
 * Settings go to the shield first, then through save and publish, and the outside sees errors and
 * warnings in the published snapshot. Callbacks lock lifetime_ before they use the controller,
 * since they may run after it is gone.
 */
#include "QuorvaneApp/State/FocusController.hpp"

#include "QuorvaneApp/State/Clause.hpp"
#include "QuorvaneApp/State/Focus/AppIconLocator.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

namespace qvn {
namespace {

namespace fs = std::filesystem;

fs::path focusFolder(const std::optional<fs::path>& directory) {
    return directory ? *directory : AppConfig::defaultStoreURL().parent_path();
}

// A file of the Focus folder, through the held folder when there is one.
StateLocation focusFile(const FocusController::Setup& setup, const char* name) {
    // The held folder wins over `directory` for the rules file and the manifest. The folder of the
    // vaulted apps is still worked out from `directory` or the default.
    if (setup.heldFolder) return {setup.heldFolder, name};
    return focusFolder(setup.directory) / name;
}

// Moves the unreadable rules file aside, over an older copy; the warning
// says where, or why the file could not be read when it could not be moved.
std::string setAsideUnreadableRules(const StateLocation& rules, const std::string& loadError) {
    const StateLocation recovery = rules.sibling(rules.filename().string() + ".corrupt");
    const platform::FileAt from = rules.at();
    const platform::FileAt to = recovery.at();
    if (::renameat(from.folder, from.name.c_str(), to.folder, to.name.c_str()) != 0) {
        return "Focus settings could not be read: " + loadError;
    }
    return "Focus settings were unreadable and were reset. The old file is kept as " + recovery.filename().string() +
           ".";
}

// Names the open challenge by purpose and app, as in "grant:org.example.app". Comparing it with
// openKey() tells whether the challenge on screen is the one for this app.
std::string grantKey(const std::string& bundleId) { return "grant:" + bundleId; }

} // namespace

// Members initialise in the order the class declares them, not the order listed here. shield and
// vault copy setup.now, so both have to be declared before now_, which moves it out.
FocusController::FocusController(MainExecutor& executor, Setup setup)
    : shield(focusFile(setup, FocusShield::kFileName), setup.now),
      vault(focusFile(setup, AppVault::kManifestFileName), focusFolder(setup.directory) / AppVault::kVaultFolderName, AppVault::defaultApplicationRoots(),
            setup.now),
      challenge(setup.makeChallenge()),
      executor_(executor),
      workspace_(std::move(setup.workspace)),
      now_(std::move(setup.now)),
      ownBundleId_(std::move(setup.ownBundleId)),
      hiddenWindows_(std::move(setup.hiddenWindows)) {}

FocusController::FocusController(MainExecutor& executor) : FocusController(executor, Setup{}) {}

double FocusController::now() const {
    if (now_) return now_();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void FocusController::load() {
    try {
        shield.load();
    } catch (const std::exception& error) {
        loadWarning = setAsideUnreadableRules(shield.configURL(), error.what());
        try {
            // A second try, now that the unreadable file has been moved aside if that was
            // possible. A failure here adds no text, since the warning is already set.
            shield.load();
        } catch (const std::exception&) {
            // The defaults the shield was built with stay.
        }
    }
    try {
        vault.load();
        vaultUnavailable = false;
    } catch (const std::exception& error) {
        // Unlike the rules file, the manifest stays where it is and nothing is reset; only this
        // flag and the warning tell of the failure.
        vaultUnavailable = true;
        const std::string text = "The vault manifest could not be read: " + asClause(error.what()) +
                                 ". Vault actions are disabled until it is fixed.";
        // Both stores can fail in one load, so this text is appended to a rules warning instead of
        // replacing it.
        loadWarning = loadWarning ? *loadWarning + " " + text : text;
    }
    // publish() reads this copy, not the vault, so it has to be renewed before the publish below.
    cachedVaultEntries = vault.entries();
    // A repeated load reads the stores again but keeps the first observer, so an activation is not
    // enforced twice.
    if (!observer_) {
        const auto enforceOn = [self = lifetime_.ref(*this)](const platform::RunningApplication& app) {
            if (const auto live = self.lock()) live->enforce(app);
        };
        observer_.emplace(workspace_.observe(platform::WorkspaceEvent::activated, postingTo(executor_), enforceOn));
        // A window that came back shows the app as an activation would:
        // hidden stays hidden, blocked keeps or gets its challenge.
        if (hiddenWindows_) hiddenWindows_->followReturns(enforceOn);
    }
    publish();
}

void FocusController::publish() {
    const FocusConfig& rules = shield.config;
    // Whether the session is active is worked out at this moment; the other values are copied as
    // they stand. A field changed afterwards stays unseen until the next publish.
    snapshot.setIfChanged(FocusSnapshot{shield.isActive(now()), rules.sessionEnd, rules.blockedBundleIds,
                                        rules.hiddenBundleIds, rules.vaultedBundleIds, rules.challenge,
                                        rules.graceSeconds, cachedVaultEntries, lastError, loadWarning, isBusy,
                                        vaultUnavailable});
}

void FocusController::save() {
    try {
        shield.save();
    } catch (const std::exception& error) {
        // The change stays in memory when the file cannot be written. The message lands in
        // lastError, which is why saveAndPublish saves first and publishes second.
        lastError = std::string("Could not save focus settings: ") + error.what();
    }
}

void FocusController::saveAndPublish() {
    save();
    publish();
}

// Enforcement

void FocusController::enforce(const platform::RunningApplication& app) {
    // Rules go by bundle id, so an app without one cannot match and is left alone.
    if (!app.bundleIdentifier) return;
    const std::string& bundleId = *app.bundleIdentifier;
    if (isOwn(bundleId)) return;
    const FocusDecision decision = shield.decision(bundleId, now());
    if (decision == FocusDecision::allowed) return;
    // Hidden before any challenge shows, so a blocked app is off the screen while its question is
    // open.
    workspace_.hide(app);
    const bool grantOpen = challenge->openKey() == grantKey(bundleId);
    if (decision == FocusDecision::hidden) {
        // The app went from blocked to hidden while its challenge was open; passing it would no
        // longer apply, so it is withdrawn.
        if (grantOpen) challenge->dismiss();
        return;
    }
    // Activating a blocked app again brings its open challenge forward and keeps the progress,
    // instead of presenting a new one.
    if (grantOpen) {
        challenge->bringToFront();
        return;
    }
    presentGrant(app, bundleId);
}

void FocusController::presentGrant(const platform::RunningApplication& app, const std::string& bundleId) {
    ChallengePresenting::Request request =
        makeRequest(grantKey(bundleId), app.localizedName.value_or(bundleId), "Open");
    request.icon = AppIconLocator::iconFile(app.bundlePath);
    request.onPass = [self = lifetime_.ref(*this), workspace = workspace_, app, bundleId] {
        const auto live = self.lock();
        if (!live) return;
        // The grace has to be granted before the app is activated below: that activation comes
        // back through enforce, which would hide the app again and ask once more.
        live->shield.grantGrace(bundleId, live->now());
        live->publish();
        if (workspace.isTerminated(app)) return;
        workspace.unhide(app);
        workspace.activate(app);
    };
    // The app is mostly listed hidden already, which the workspace's hide
    // leaves as it is; what of it still shows goes all the same. An app
    // whose block ended while the challenge was open is left as it is.
    request.onGiveUp = [self = lifetime_.ref(*this), workspace = workspace_, windows = hiddenWindows_, app, bundleId] {
        const auto live = self.lock();
        if (workspace.isTerminated(app)) return;
        // Asked only while the controller lives; once it is gone, giving up still hides the app
        // through the captured workspace.
        if (live && live->shield.decision(bundleId, live->now()) == FocusDecision::allowed) return;
        workspace.hide(app);
        if (windows) windows->sendAway(app);
    };
    challenge->present(std::move(request));
}

ChallengePresenting::Request FocusController::makeRequest(std::string key, std::string appName,
                                                          std::string submitLabel) const {
    const FocusConfig& rules = shield.config;
    ChallengePresenting::Request request;
    request.key = std::move(key);
    request.appName = std::move(appName);
    request.submitLabel = std::move(submitLabel);
    request.challenge = rules.challenge;
    // Keeps a hand-edited rules file from giving an empty or endless challenge: 0 problems become
    // 1, and a wait of 0 or less becomes 1 second.
    request.math = MathChallenge::make(std::clamp<std::int64_t>(rules.mathProblems, 1, kMaxMathProblems));
    request.wait = WaitChallenge(now(), std::max<std::int64_t>(1, rules.waitSeconds));
    return request;
}

std::vector<platform::RunningApplication> FocusController::runningInstances(const std::string& bundleId) const {
    std::vector<platform::RunningApplication> running;
    for (platform::RunningApplication& app : workspace_.runningApplications(bundleId)) {
        if (!workspace_.isTerminated(app)) running.push_back(std::move(app));
    }
    return running;
}

void FocusController::hideRunning(const std::string& bundleId) {
    for (const platform::RunningApplication& app : runningInstances(bundleId)) workspace_.hide(app);
    // Hides without asking the shield, unlike enforceRunning, and so also closes a challenge that
    // could bring the app back.
    if (challenge->openKey() == grantKey(bundleId)) challenge->dismiss();
}

void FocusController::enforceRunning(const std::string& bundleId) {
    for (const platform::RunningApplication& app : runningInstances(bundleId)) enforce(app);
}

void FocusController::giveBackRunning(const std::string& bundleId) {
    if (!hiddenWindows_) return;
    for (const platform::RunningApplication& app : runningInstances(bundleId)) hiddenWindows_->giveBack(app);
}

// The Focus session and settings

void FocusController::startSession(std::optional<std::int64_t> minutes) {
    shield.startSession(minutes);
    // Cleared before saving, so an old error goes while a failure of this very save still reaches
    // the snapshot.
    lastError.reset();
    saveAndPublish();
}

void FocusController::stopSession() {
    shield.stopSession();
    // Closes whichever challenge is open, for any app. The block rules are not touched here, so a
    // blocked app gets a new challenge at its next activation.
    challenge->dismiss();
    saveAndPublish();
}

void FocusController::setChallenge(FocusChallenge kind) {
    shield.config.challenge = kind;
    saveAndPublish();
}

void FocusController::setGraceSeconds(std::int64_t seconds) {
    // Stored as given; the range of 1 to 60 minutes is applied by the tab's setGraceMinutes.
    shield.config.graceSeconds = seconds;
    saveAndPublish();
}

} // namespace qvn
