/*
 * Converts the configuration between AppConfig and its JSON file. load() reads the bytes, parses
 * them and hands the result to from_json(), which fills a fresh record member by member; save()
 * goes the other way through to_json(). Top-level keys outside kKnownKeys travel in unknown_, so a
 * load followed by a save keeps them. Errors in the content surface as JsonError, with the place
 * added on the way up, and loadOrDefaults() answers a failed load() with a default record after
 * setting the file aside.
 */
#include "QVNCore/KeepAwake/AppConfig.hpp"

#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/ConfigFolder.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/JsonMembers.hpp"
#include "QVNCore/Support/SetAside.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace qvn {
namespace {

// Has to name every key that to_json() writes. A key left out would also be collected into
// unknown_ on load; the field would still win on save, but the extra copy would count in
// operator==.
constexpr std::array<std::string_view, 28> kKnownKeys = {
    "agentNativeRules", "animationPolicy", "batteryProtect", "batteryNotify", "batteryWarnPercents",
    "forceSleep", "lowMotionInLowPower", "frostEffect", "frostVisibility", "frostAnimation",
    "setupCompleted", "tourSeenVersion", "language", "uiStyle", "appIconVariant", "backpack",
    "isAwake", "keepDisplayAwake", "nuclearSudoInstalled", "remaining", "restoreWindow", "pinWindow",
    "sleepGrace", "thermalGuard", "totalDuration", "windowBounds", "helperInstalled", "frostOverlay",
};

bool isKnownKey(std::string_view key) {
    return std::find(kKnownKeys.begin(), kKnownKeys.end(), key) != kKnownKeys.end();
}

// Older builds stored only "frostOverlay"; a valid "frostEffect" wins over it.
FrostEffect readFrostEffect(const nlohmann::json& object) {
    const auto legacyOverlay = optionalBool(object, "frostOverlay");
    const auto effectText = optionalString(object, "frostEffect");
    // A missing or unrecognised effect falls through to the old flag: a file with only
    // "frostOverlay": false gives off, and one with neither key gives frost.
    if (const auto effect = effectText ? parseEnum<FrostEffect>(*effectText) : std::nullopt) return *effect;
    return legacyOverlay.value_or(true) ? FrostEffect::frost : FrostEffect::off;
}

BackpackSettings readBackpack(const nlohmann::json& object) {
    const nlohmann::json* value = presentMember(object, "backpack");
    if (value == nullptr) return {};
    try {
        return value->get<BackpackSettings>();
    } catch (const JsonError& error) {
        // Names the member, so that the message load() builds reads: location, "is not a valid
        // configuration:", in "backpack":, then the cause.
        throw JsonError(std::string("in \"backpack\": ") + error.what());
    }
}

std::optional<WindowBounds> readWindowBounds(const nlohmann::json& object) {
    const nlohmann::json* value = presentMember(object, "windowBounds");
    if (value == nullptr) return std::nullopt;
    try {
        return value->get<WindowBounds>();
    } catch (const JsonError& error) {
        throw JsonError(std::string("in \"windowBounds\": ") + error.what());
    }
}

} // namespace

std::filesystem::path AppConfig::defaultStoreURL() {
    return configFolder() / "config.json";
}

AppConfig AppConfig::load(const StateLocation& location) {
    // Stays outside the try block: a read failure keeps its own type and text, and only content
    // errors are reworded as an invalid configuration.
    const std::optional<std::string> bytes = readStoreFile(location, "configuration");
    if (!bytes) return AppConfig();
    try {
        return parseJson(*bytes).get<AppConfig>();
    } catch (const JsonError& error) {
        throw JsonError(location.string() + " is not a valid configuration: " + error.what());
    }
}

AppConfig AppConfig::loadOrDefaults(const StateLocation& location) {
    try {
        return load(location);
    } catch (const std::exception& error) {
        // The catch takes std::exception, so a file that cannot be read is treated like one that
        // cannot be parsed.
        setAsideUnreadable(location, "configuration", error.what());
        return AppConfig();
    }
}

void AppConfig::save(const StateLocation& location, FileSync sync) const {
    // The encoding is finished before saveStateFile() is entered, so a record that cannot be
    // encoded leaves the file untouched.
    saveStateFile(location, toPrettyJson(*this), sync);
}

void to_json(nlohmann::json& json, const AppConfig& config) {
    json = nlohmann::json::object();
    // Carried members go in first, so that a field written below replaces a carried one of the
    // same name.
    for (const auto& [key, value] : config.unknown_) json[key] = value.toJson();
    json["agentNativeRules"] = config.agentNativeRules;
    json["animationPolicy"] = config.animationPolicy;
    json["batteryProtect"] = config.batteryProtect;
    json["batteryNotify"] = config.batteryNotify;
    json["batteryWarnPercents"] = config.batteryWarnPercents;
    json["forceSleep"] = config.forceSleep;
    json["lowMotionInLowPower"] = config.lowMotionInLowPower;
    json["frostEffect"] = toString(config.frostEffect);
    json["frostVisibility"] = toString(config.frostVisibility);
    json["frostAnimation"] = toString(config.frostAnimation);
    json["setupCompleted"] = config.setupCompleted;
    json["tourSeenVersion"] = config.tourSeenVersion;
    json["language"] = toString(config.language);
    json["uiStyle"] = toString(config.uiStyle);
    json["appIconVariant"] = toString(config.appIconVariant);
    json["backpack"] = config.backpack;
    json["isAwake"] = config.isAwake;
    json["keepDisplayAwake"] = config.keepDisplayAwake;
    json["nuclearSudoInstalled"] = config.nuclearSudoInstalled;
    json["remaining"] = config.remaining;
    json["restoreWindow"] = config.restoreWindow;
    json["pinWindow"] = config.pinWindow;
    json["sleepGrace"] = config.sleepGrace;
    json["thermalGuard"] = config.thermalGuard;
    json["totalDuration"] = config.totalDuration;
    // Unset bounds are written as an explicit null, so the key is present in every encoding.
    json["windowBounds"] = config.windowBounds ? nlohmann::json(*config.windowBounds) : nlohmann::json(nullptr);
    json["helperInstalled"] = config.helperInstalled;
    // Derived from frostEffect and not a field of its own, so the two keys agree in what is
    // written: off gives false, another effect gives true.
    json["frostOverlay"] = config.frostOverlay();
}

void from_json(const nlohmann::json& json, AppConfig& config) {
    if (!json.is_object()) throw JsonError("the top level is not an object");
    // Filled separately and moved into config only at the end, so a throw halfway leaves config as
    // it was. Its member initializers also supply the defaults passed to value_or() below.
    AppConfig read;
    read.agentNativeRules = optionalBool(json, "agentNativeRules").value_or(read.agentNativeRules);
    read.animationPolicy = optionalString(json, "animationPolicy").value_or(read.animationPolicy);
    read.batteryProtect = optionalBool(json, "batteryProtect").value_or(read.batteryProtect);
    read.batteryNotify = optionalBool(json, "batteryNotify").value_or(read.batteryNotify);
    read.batteryWarnPercents =
        optionalIntegerArray<std::int64_t>(json, "batteryWarnPercents").value_or(read.batteryWarnPercents);
    read.forceSleep = optionalBool(json, "forceSleep").value_or(read.forceSleep);
    read.lowMotionInLowPower = optionalBool(json, "lowMotionInLowPower").value_or(read.lowMotionInLowPower);
    read.frostEffect = readFrostEffect(json);
    read.frostVisibility = enumMemberOr(json, "frostVisibility", read.frostVisibility);
    read.frostAnimation = enumMemberOr(json, "frostAnimation", read.frostAnimation);
    // The fallback differs from the initializer, which is false. An existing file without the key
    // loads as true, while with no file at all load() returns a plain AppConfig and the value
    // stays false.
    read.setupCompleted = optionalBool(json, "setupCompleted").value_or(true);
    read.tourSeenVersion = optionalString(json, "tourSeenVersion").value_or(read.tourSeenVersion);
    read.language = enumMemberOr(json, "language", read.language);
    read.uiStyle = enumMemberOr(json, "uiStyle", read.uiStyle);
    read.appIconVariant = enumMemberOr(json, "appIconVariant", read.appIconVariant);
    read.backpack = readBackpack(json);
    read.isAwake = optionalBool(json, "isAwake").value_or(read.isAwake);
    read.keepDisplayAwake = optionalBool(json, "keepDisplayAwake").value_or(read.keepDisplayAwake);
    read.nuclearSudoInstalled = optionalBool(json, "nuclearSudoInstalled").value_or(read.nuclearSudoInstalled);
    // Taken over without clamping, because -1 has a meaning of its own and must survive a load and
    // save.
    read.remaining = optionalInteger<std::int64_t>(json, "remaining").value_or(read.remaining);
    read.restoreWindow = optionalBool(json, "restoreWindow").value_or(read.restoreWindow);
    read.pinWindow = optionalBool(json, "pinWindow").value_or(read.pinWindow);
    read.sleepGrace = optionalBool(json, "sleepGrace").value_or(read.sleepGrace);
    read.thermalGuard = optionalBool(json, "thermalGuard").value_or(read.thermalGuard);
    read.totalDuration = optionalInteger<std::int64_t>(json, "totalDuration").value_or(read.totalDuration);
    read.windowBounds = readWindowBounds(json);
    read.helperInstalled = optionalBool(json, "helperInstalled").value_or(read.helperInstalled);
    // A file with an additional top-level "extra": 1 puts that pair into unknown_, and the next
    // to_json() writes it back.
    for (const auto& [key, value] : json.items()) {
        if (!isKnownKey(key)) read.unknown_.emplace(key, JSONValue(value));
    }
    config = std::move(read);
}

} // namespace qvn
