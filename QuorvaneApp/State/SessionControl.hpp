#pragma once
// Keep-awake sessions, the helper and the power state: the session store,
// the helper client, the installer and the power reader, with what the
// views and the control API read of them. Only this part sets its
// published fields. Whatever it hands to a store or a task holds it through
// its lifetime, so work that outlives it does nothing. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/BusyKeys.hpp"
#include "QuorvaneApp/State/RestoreSleepOutcome.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"
#include "QVNCore/KeepAwake/SessionStore.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvn {

class SessionControl {
public:
    // What the part works through besides the context.
    struct Uses {
        std::string helperSocketPath;
        double helperTimeoutSeconds = 5.0;
        StateLocation configURL;
        std::shared_ptr<PowerReading> power;
        SessionStore::WallClock clock = SessionStore::systemClock;
        // Off where the session store's ticks are driven by hand.
        bool sessionTicks = true;
        HelperInstaller::Parts installer;
        // The operating system's own Low Power Mode switch.
        std::function<bool()> systemLowPowerMode;
    };

    SessionControl(AppContext& context, Uses uses);
    SessionControl(const SessionControl&) = delete;
    SessionControl& operator=(const SessionControl&) = delete;

    const Published<SessionSnapshot>& snapshot() const { return snapshot_; }
    const Published<AppConfig>& config() const { return config_; }
    const Published<std::optional<bool>>& helperSleepDisabled() const { return helperSleepDisabled_; }
    const Published<std::optional<bool>>& lowPowerMode() const { return lowPowerMode_; }
    const Published<std::optional<std::string>>& helperError() const { return helperError_; }
    const Published<std::optional<PowerSnapshot>>& powerSnapshot() const { return powerSnapshot_; }
    const Published<bool>& nuclearReady() const { return nuclearReady_; }

    AppContext& context() const { return context_; }
    const HelperClient& helper() const { return helper_; }
    const HelperInstaller& installer() const { return installer_; }

    // The texts and flags of SessionTexts.hpp over the published values.
    std::string statusTitle() const;
    bool lowMotion() const;
    bool helperReady() const;
    std::optional<std::string> batteryWarning() const;
    // Why changes are not being kept across a restart, while saving the
    // configuration fails; the banner shows it once per failing spell.
    std::optional<std::string> saveWarning() const;
    // A status read of the helper is under way.
    bool refreshingHelper() const { return statusReads_.contains(kStatusReadKey); }
    // A manual stop set agent leases aside until the next manual start.
    bool leasesOverriddenUntilNextManualStart() const { return store_->leasesOverriddenUntilNextManualStart(); }

    // Keep-awake sessions. A start returns at once while another session
    // action runs or the app is shutting down; a failure becomes the banner.
    // Restore Sleep runs whatever the gate says: it gives sleep back.
    Task<void> start(std::int64_t seconds);
    Task<void> startForever();
    Task<RestoreSleepOutcome> restoreSleep();
    // Gives sleep back when a session holds it, for the quit.
    Task<void> shutdown() { return store_->shutdown(); }
    // Ends the session for a reason of the app's own (the agents' sleep
    // request, the Nuclear sequence), past the busy keys and the gate.
    Task<void> stop(std::string reason) { return store_->stop(std::move(reason)); }
    // Takes or releases the agents' hold on sleep.
    Task<AgentLeaseOutcome> setAgentLeaseActive(bool active) { return store_->setAgentLeaseActive(active); }
    // Picks up the session a previous run left, once at start-up.
    Task<void> resumeIfNeeded();
    // The session store's change callback.
    void handleSessionChange(const SessionSnapshot& snapshot);
    // Copies the store's countdown (kind, remaining, total) when it changed.
    void mirrorCountdown() { snapshot_.setIfChanged(store_->snapshot()); }

    // Copies the configuration from the store, notifying even when nothing
    // changed.
    void refresh();
    // The settings: each saves the configuration and publishes it once
    // when it changed; a value the configuration already holds publishes
    // nothing.
    // For the status menu and session.start: the next session's display
    // assertion follows it.
    void setKeepDisplayAwake(bool value) { save(&SessionStore::setKeepDisplayAwake, value); }
    void setBatteryProtect(bool value) { save(&SessionStore::setBatteryProtect, value); }
    void setSleepGrace(bool value) { save(&SessionStore::setSleepGrace, value); }
    void setForceSleep(bool value) { save(&SessionStore::setForceSleep, value); }
    void setBatteryNotify(bool value) { save(&SessionStore::setBatteryNotify, value); }
    void setLowMotionInLowPower(bool value) { save(&SessionStore::setLowMotionInLowPower, value); }
    void setThermalGuard(bool value) { save(&SessionStore::setThermalGuard, value); }
    void setAgentNativeRules(bool value) { save(&SessionStore::setAgentNativeRules, value); }
    void setRestoreWindow(bool value) { save(&SessionStore::setRestoreWindow, value); }
    void setPinWindow(bool value) { save(&SessionStore::setPinWindow, value); }
    void setFrostOverlay(bool value) { save(&SessionStore::setFrostOverlay, value); }
    void setFrostEffect(FrostEffect value) { save(&SessionStore::setFrostEffect, value); }
    void setFrostVisibility(FrostVisibility value) { save(&SessionStore::setFrostVisibility, value); }
    void setFrostAnimation(FrostAnimation value) { save(&SessionStore::setFrostAnimation, value); }
    void setSetupCompleted(bool value) { save(&SessionStore::setSetupCompleted, value); }
    void setLanguage(AppLanguage value) { save(&SessionStore::setLanguage, value); }
    void setUIWritingStyle(UIWritingStyle value) { save(&SessionStore::setUIWritingStyle, value); }
    void setAppIconVariant(AppIconVariant value) { save(&SessionStore::setAppIconVariant, value); }
    void setBackpack(BackpackSettings value) { save(&SessionStore::setBackpack, std::move(value)); }
    // The dashboard's frame, saved when it moves or resizes and at quit;
    // nothing forgets it.
    void setWindowBounds(std::optional<WindowBounds> frame) { save(&SessionStore::setWindowBounds, frame); }
    // The battery levels that warn: 3 to 99, each once, ascending, whatever
    // the list holds.
    void setBatteryWarnPercents(std::vector<std::int64_t> percents);
    // Removes the level when it warns already, else adds it.
    void toggleBatteryWarnPercent(std::int64_t percent);
    // Records the current tour as seen; saves nothing when it is already.
    void markTourSeen();
    // Setup completed and the current tour seen (the setup shows what the
    // tour would), published once.
    void completeSetup();

    // Installs or repairs the helper and waits until it serves; false, with
    // the reason in the banner, when it does not. A request while one runs
    // only logs "already running".
    Task<bool> installHelper();
    // The helper binary to install: QVN_HELPER_SOURCE when it names an
    // executable file, else the bundle's own copy.
    std::optional<std::filesystem::path> helperSource() const;
    // The helper's sleep and Low Power flags; one read at a time, and a
    // request meanwhile does nothing.
    Task<void> refreshHelperStatus();
    Task<void> refreshPower();
    // Both of the above in turn, the two reads in one worker job where the
    // power reader reads on that thread.
    Task<void> refreshHelperStatusAndPower();
    // Whether sudo runs the shutdown without a password; kept in
    // nuclearReady and, when it changed, in the configuration.
    Task<void> checkShutdownRule();

private:
    // The snapshot tool's fixtures set published fields as they stand.
    friend class PartFixtureAccess;
    using Ref = LifetimeRef<SessionControl>;
    static constexpr const char* kStatusReadKey = "helperStatus";

    // The actions' bodies. Each takes this part through its lifetime, taken
    // when the action was called, so a task that starts or resumes after
    // the part is gone does nothing.
    static Task<void> startSession(Ref self, Task<void> starting);
    static Task<RestoreSleepOutcome> restoreSleep(Ref self, std::shared_ptr<SessionStore> store);
    static Task<bool> installHelper(Ref self);
    // What one status read found: the helper's flags or why they could not
    // be read, and the power when it was read along.
    struct Readings {
        std::optional<HelperFlags> flags;
        std::string failure;
        std::optional<PowerSnapshot> power;
    };
    static Task<void> refreshReadings(Ref self, HelperClient client, std::shared_ptr<PowerReading> power);
    // Blocks its thread; the power only from a reader that reads there.
    static Readings readFlagsAndPower(const HelperClient& client, PowerReading* power);
    void publish(const Readings& readings);
    static Task<void> refreshPower(Ref self, std::shared_ptr<PowerReading> reader);
    static Task<void> checkShutdownRule(Ref self, HelperInstaller probe);
    void noteSaveOutcome();
    // After a setter: the store's own report has published a changed
    // configuration already where the setter reports, so this publishes
    // only what is still new.
    void publishConfigChange();
    template <class Value>
    void save(void (SessionStore::*setter)(Value), Value value) {
        ((*store_).*setter)(std::move(value));
        publishConfigChange();
    }

    AppContext& context_;
    HelperClient helper_;
    std::shared_ptr<PowerReading> power_;
    std::shared_ptr<SessionStore> store_;
    HelperInstaller installer_;
    std::function<bool()> systemLowPowerMode_;

    Published<SessionSnapshot> snapshot_;
    Published<AppConfig> config_;
    Published<std::optional<bool>> helperSleepDisabled_;
    Published<std::optional<bool>> lowPowerMode_;
    Published<std::optional<std::string>> helperError_;
    Published<std::optional<PowerSnapshot>> powerSnapshot_;
    Published<bool> nuclearReady_{false};
    BusyKeys statusReads_;
    // A session ended and the helper's answer to giving sleep back has not
    // been reported yet.
    bool awaitingEndOutcome_ = false;
    bool saveFailing_ = false;
    Lifetime lifetime_;
};

// One diagnostic line of the helper installation: "[QVN] helper install: "
// and the text.
void helperInstallLog(std::string_view text);
// The name the sudo rules are written for, as sudo itself knows the user.
std::string loginName();

} // namespace qvn
