#pragma once
// The whole user configuration together with the persisted state of the
// keep-awake session, stored as "config.json". Its folder holds every other
// state file of the system. The session store is the only reader and writer
// of the file; other stores take only the folder (configFolder()).

#include "QVNCore/KeepAwake/BackpackSettings.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"
#include "QVNCore/KeepAwake/JSONValue.hpp"
#include "QVNCore/KeepAwake/WindowBounds.hpp"
#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct AppConfig {
    bool agentNativeRules = false;
    std::string animationPolicy = "strict";
    bool batteryProtect = true;
    bool batteryNotify = true;
    std::vector<std::int64_t> batteryWarnPercents{3};
    bool forceSleep = false;
    bool lowMotionInLowPower = true;
    FrostEffect frostEffect = FrostEffect::frost;
    FrostVisibility frostVisibility = FrostVisibility::always;
    FrostAnimation frostAnimation = FrostAnimation::melt;
    bool setupCompleted = false;  // a file without the key counts as set up
    std::string tourSeenVersion;
    AppLanguage language = AppLanguage::system;
    UIWritingStyle uiStyle = UIWritingStyle::friendly;
    AppIconVariant appIconVariant = AppIconVariant::dark;
    BackpackSettings backpack;
    bool isAwake = false;
    bool keepDisplayAwake = true;
    bool nuclearSudoInstalled = false;
    std::int64_t remaining = 0;  // seconds; -1 means forever
    bool restoreWindow = true;
    bool pinWindow = false;
    bool sleepGrace = true;
    bool thermalGuard = true;
    std::int64_t totalDuration = 0;  // seconds
    std::optional<WindowBounds> windowBounds;
    bool helperInstalled = false;

    // Written to the file for older builds, which know only this flag.
    bool frostOverlay() const { return frostEffect != FrostEffect::off; }

    // "config.json" in the configuration folder (configFolder()).
    static std::filesystem::path defaultStoreURL();

    // The record stored at `location`, or the defaults when no file is
    // there. Throws std::system_error when the file cannot be read and
    // JsonError when it is not a valid configuration; the file is untouched.
    static AppConfig load(const StateLocation& location);

    // load(), but never fails: a file that cannot be read gives the defaults
    // and is first renamed beside itself ("config.json.unreadable-<time>"),
    // with one line on standard error, so that the next save cannot destroy
    // what the user wrote.
    static AppConfig loadOrDefaults(const StateLocation& location);

    // Creates the missing folders and replaces the file atomically with the
    // pretty, key-sorted encoding. Throws std::system_error (folder or write)
    // or JsonError (encoding); the previous file then stays as it was.
    // `sync` says how far the write has gone when it returns.
    void save(const StateLocation& location, FileSync sync = FileSync::disk) const;

    bool operator==(const AppConfig&) const = default;

    // Every field, "frostOverlay" and the carried members.
    friend void to_json(nlohmann::json& json, const AppConfig& config);
    // Lenient per member, strict per type; throws JsonError.
    friend void from_json(const nlohmann::json& json, AppConfig& config);

private:
    // Top-level members this build does not know, written back unchanged.
    std::map<std::string, JSONValue> unknown_;
};

} // namespace qvn
