// The configuration setters of the session store. None of them touches the
// session keys, which only the session operations write.

#include "QVNCore/KeepAwake/SessionStore.hpp"

#include <algorithm>

namespace qvn {

// Saves before publishing, so observers hear of a change after saveConfig() has run. Setters that
// call saveConfig() alone, such as those for the window and frost, notify nobody.
void SessionStore::settingChanged() {
    saveConfig();
    publish();
}

void SessionStore::setKeepDisplayAwake(bool value) {
    config_.keepDisplayAwake = value;
    saveConfig();
    // The display is brought in line before publish(), so observers learn of the setting once it
    // has been applied.
    applyDisplayState();
    publish();
}

void SessionStore::setBatteryProtect(bool value) {
    config_.batteryProtect = value;
    // Without protection a waiting grace period has no purpose; left running, it would still end
    // in a forced restore.
    if (!value) cancelGrace();
    settingChanged();
}

void SessionStore::setSleepGrace(bool value) {
    // A grace period only delays a forced sleep.
    if (value && !config_.forceSleep) return;
    // Reached only when the setting is allowed; a refused request returns above without saving or
    // publishing.
    config_.sleepGrace = value;
    if (!value) cancelGrace();
    settingChanged();
}

// Keeps the rule that sleepGrace is on only together with forceSleep. Switching forceSleep off
// clears both and ends a waiting grace period; switching it on again does not bring sleepGrace
// back.
void SessionStore::setForceSleep(bool value) {
    config_.forceSleep = value;
    if (!value) {
        config_.sleepGrace = false;
        cancelGrace();
    }
    settingChanged();
}

void SessionStore::setBatteryNotify(bool value) {
    config_.batteryNotify = value;
    settingChanged();
}

void SessionStore::setLowMotionInLowPower(bool value) {
    config_.lowMotionInLowPower = value;
    settingChanged();
}

// Keeps 3 to 99, sorted and without repeats: {50, 2, 10, 50, 100} becomes {10, 50}. The critical
// level of 2 has its own notice and needs no threshold.
void SessionStore::setBatteryWarnPercents(std::vector<std::int64_t> percents) {
    std::erase_if(percents, [](std::int64_t percent) { return percent < 3 || percent > 99; });
    std::ranges::sort(percents);
    // std::unique() removes only neighbouring repeats, so the sort has to come first.
    percents.erase(std::unique(percents.begin(), percents.end()), percents.end());
    config_.batteryWarnPercents = std::move(percents);
    settingChanged();
}

void SessionStore::setThermalGuard(bool value) {
    config_.thermalGuard = value;
    settingChanged();
}

void SessionStore::setAgentNativeRules(bool value) {
    config_.agentNativeRules = value;
    settingChanged();
}

void SessionStore::setRestoreWindow(bool value) {
    config_.restoreWindow = value;
    saveConfig();
}

void SessionStore::setPinWindow(bool value) {
    config_.pinWindow = value;
    saveConfig();
}

// Switching on keeps an effect already chosen and picks frost only when there was none. Switching
// off forgets the choice, so the next switch-on starts with frost.
void SessionStore::setFrostOverlay(bool value) {
    if (!value) {
        config_.frostEffect = FrostEffect::off;
    } else if (config_.frostEffect == FrostEffect::off) {
        config_.frostEffect = FrostEffect::frost;
    }
    saveConfig();
}

void SessionStore::setFrostEffect(FrostEffect value) {
    config_.frostEffect = value;
    saveConfig();
}

void SessionStore::setFrostVisibility(FrostVisibility value) {
    config_.frostVisibility = value;
    saveConfig();
}

void SessionStore::setFrostAnimation(FrostAnimation value) {
    config_.frostAnimation = value;
    saveConfig();
}

void SessionStore::setSetupCompleted(bool value) {
    config_.setupCompleted = value;
    settingChanged();
}

void SessionStore::setTourSeenVersion(std::string value) {
    config_.tourSeenVersion = std::move(value);
    settingChanged();
}

// Sets both values before one save and one publish, so observers never see setup completed with
// the old tour version, as two separate setter calls would allow.
void SessionStore::completeSetup(std::string tourVersion) {
    config_.setupCompleted = true;
    config_.tourSeenVersion = std::move(tourVersion);
    settingChanged();
}

void SessionStore::setLanguage(AppLanguage value) {
    config_.language = value;
    settingChanged();
}

void SessionStore::setUIWritingStyle(UIWritingStyle value) {
    config_.uiStyle = value;
    settingChanged();
}

void SessionStore::setAppIconVariant(AppIconVariant value) {
    config_.appIconVariant = value;
    settingChanged();
}

void SessionStore::setBackpack(BackpackSettings value) {
    config_.backpack = std::move(value);
    settingChanged();
}

// An empty value replaces the stored frame as well, leaving none on record.
void SessionStore::setWindowBounds(std::optional<WindowBounds> value) {
    config_.windowBounds = value;
    saveConfig();
}

void SessionStore::setHelperInstalled(bool value) {
    config_.helperInstalled = value;
    saveConfig();
}

void SessionStore::setNuclearSudoInstalled(bool value) {
    config_.nuclearSudoInstalled = value;
    saveConfig();
}

} // namespace qvn
