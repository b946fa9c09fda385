#pragma once
// The application side of Focus Shield: owns the rules and the app vault of
// the Focus folder (the configuration folder unless one is given), loads
// both with recovery, enforces the hidden and blocked apps on every app
// activation, changes one app's mode, vaults and restores app bundles, and
// publishes one FocusSnapshot. Every change ends in a publish; refusals and
// failures travel in lastError.
//
// Its operations that wait hold it through its lifetime and end without
// acting once it is gone; the vault and restore moves run off the main
// thread while isBusy keeps other vault work out. Main executor only.

#include "QuorvaneApp/State/ChallengePresenting.hpp"
#include "QuorvaneApp/State/Focus/HiddenAppWindows.hpp"
#include "QuorvaneApp/State/FocusAppMode.hpp"
#include "QuorvaneApp/State/FocusSnapshot.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Services/AppVault.hpp"
#include "QVNCore/Services/FocusShield.hpp"
#include "QVNCore/Support/HeldFolder.hpp"
#include "platform/Workspace.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class FocusController {
public:
    // Seconds since 1970; the system clock when empty.
    using Clock = std::function<double()>;

    struct Setup {
        // The Focus folder; the configuration folder when empty.
        std::optional<std::filesystem::path> directory;
        // The configuration folder as the app holds it, when it does:
        // focus-shield.json and the vault manifest are reached through it,
        // and the vault is used only while `directory` leads to it.
        std::shared_ptr<const HeldFolder> heldFolder;
        Clock now;
        // The recording panel unless the shell passes its own.
        ChallengePresenting::Factory makeChallenge = RecordingChallengePanel::factory();
        // This app's own, never hidden or blocked; none without a bundle.
        std::optional<std::string> ownBundleId;
        platform::Workspace workspace;
        // Keeps the hidden apps' windows off the screen; none without a
        // desktop.
        std::shared_ptr<HiddenAppWindows> hiddenWindows;
    };

    // A hand-edited rules file may ask for any number of problems; a request
    // takes at most this many.
    static constexpr std::int64_t kMaxMathProblems = 20;
    static constexpr Duration kQuitWait = std::chrono::seconds(5);
    static constexpr Duration kQuitPoll = std::chrono::milliseconds(100);
    static constexpr const char* kLsregisterPath =
        "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister";

    // Reads no file and watches nothing yet.
    FocusController(MainExecutor& executor, Setup setup);
    // Over the configuration folder, with the recording panel.
    explicit FocusController(MainExecutor& executor);
    FocusController(const FocusController&) = delete;
    FocusController& operator=(const FocusController&) = delete;

    // Assigned only when it differs, so observers wake for real changes.
    Published<FocusSnapshot> snapshot;
    FocusShield shield;
    AppVault vault;
    std::unique_ptr<ChallengePresenting> challenge;
    bool isBusy = false;
    std::optional<std::string> lastError;
    std::optional<std::string> loadWarning;
    bool vaultUnavailable = false;
    // Called after a vault or restore succeeded.
    std::function<void()> onVaultChanged;
    std::vector<VaultEntry> cachedVaultEntries;

    // Reads the rules (an unreadable file is kept aside as
    // focus-shield.json.corrupt and the defaults apply) and the vault
    // manifest (unreadable: vault actions are refused), starts enforcing on
    // app activations and on hidden apps' windows that come back (once,
    // however often it is called), then publishes.
    // Never fails.
    void load();
    void publish();
    // Seconds since 1970 on the controller's clock.
    double now() const;
    // On failure only sets lastError; the caller publishes next.
    void save();

    // A hidden app is hidden; a blocked one is hidden and its grant
    // challenge shown, or brought forward when it is already open.
    void enforce(const platform::RunningApplication& app);
    // Hides every running instance and closes the app's grant challenge.
    void hideRunning(const std::string& bundleId);
    // Enforces on every running instance, in the workspace's order.
    void enforceRunning(const std::string& bundleId);
    // The app's running instances are no longer kept away on the desktop:
    // what was withdrawn from it shows again, minimised windows stay
    // minimised. The open grant challenge stays.
    void giveBackRunning(const std::string& bundleId);

    // Off, Hide, Block or Vault for one app; `path` is its bundle, used by
    // Vault only. Dropped while busy; refused for this app itself and for an
    // app in the vault. Completes when a vault operation has ended.
    Task<void> setMode(std::string bundleId, std::string name, std::string path, FocusAppMode mode);
    // Presents the restore challenge, or says why not; passing it restores.
    void requestRestore(const std::string& bundleId);
    // The key of the app's restore challenge while it is open.
    static std::string restoreKey(const std::string& bundleId) { return "restore:" + bundleId; }
    // Moves the vaulted bundle back, registers and opens it.
    Task<void> restore(std::string bundleId);

    // The Focus session and the challenge settings, as the Focus tab and the
    // control API change them; each saves and publishes.
    void startSession(std::optional<std::int64_t> minutes);
    // Also closes the open challenge without its callbacks.
    void stopSession();
    void setChallenge(FocusChallenge challenge);
    void setGraceSeconds(std::int64_t seconds);

    // True once every app given has ended; false when one still runs after
    // kQuitWait on the executor's clock.
    static Task<bool> waitForTermination(MainExecutor& executor, platform::Workspace workspace,
                                         std::vector<platform::RunningApplication> apps);
    // Runs the Launch Services tool off the main thread for up to ten
    // seconds; its output and outcome are dropped.
    static Task<void> runLsregister(MainExecutor& executor, std::vector<std::string> arguments);

private:
    using Self = LifetimeRef<FocusController>;

    static Task<void> setModeFor(Self self, std::string bundleId, std::string name, std::string path,
                                 FocusAppMode mode);
    static Task<void> vaultFor(Self self, MainExecutor& executor, std::string bundleId, std::string name,
                               std::string path);
    static Task<void> restoreFor(Self self, MainExecutor& executor, std::string bundleId);

    bool isOwn(const std::string& bundleId) const { return ownBundleId_ && *ownBundleId_ == bundleId; }
    const VaultEntry* cachedEntry(const std::string& bundleId) const;
    std::vector<platform::RunningApplication> runningInstances(const std::string& bundleId) const;
    // A request for the current rules, with fresh problems and a wait that
    // starts now.
    ChallengePresenting::Request makeRequest(std::string key, std::string appName, std::string submitLabel) const;
    void presentGrant(const platform::RunningApplication& app, const std::string& bundleId);
    // The ending of every vault and restore: entries cached, not busy,
    // published.
    void endOperation();
    void saveAndPublish();

    MainExecutor& executor_;
    platform::Workspace workspace_;
    Clock now_;
    std::optional<std::string> ownBundleId_;
    std::shared_ptr<HiddenAppWindows> hiddenWindows_;
    std::optional<platform::WorkspaceObservation> observer_;
    Lifetime lifetime_;
};

} // namespace qvn
