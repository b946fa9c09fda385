#include "QuorvaneApp/State/Control/ConfigCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QuorvaneApp/State/Control/ControlResults.hpp"
#include "QuorvaneApp/State/Control/LiveState.hpp"
#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/State/Timer/BackpackCardModel.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/Json.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

// What a key's row decided once all its checks passed.
using ConfigChange = std::function<void(AppState&)>;
// Checks the value given for `key` against the state as it is and returns
// the change, or throws ControlFailure without changing anything.
using ConfigRow = std::function<ConfigChange(const json& value, std::string_view key, const AppState& state)>;
using SessionFlagSetter = void (SessionControl::*)(bool);

ConfigRow flag(std::function<void(AppState&, bool)> apply) {
    return [apply = std::move(apply)](const json& value, std::string_view key, const AppState&) -> ConfigChange {
        const bool on = requireBool(value, key);
        return [apply, on](AppState& state) { apply(state, on); };
    };
}

// One of the session part's settings.
ConfigChange storeFlag(SessionFlagSetter setter, bool on) {
    return [setter, on](AppState& state) { (state.session().*setter)(on); };
}

ConfigRow storedFlag(SessionFlagSetter setter) {
    return [setter](const json& value, std::string_view key, const AppState&) {
        return storeFlag(setter, requireBool(value, key));
    };
}

// One of the enumeration's stored texts, exactly.
template <class Enum>
ConfigRow text(std::function<void(AppState&, Enum)> apply) {
    return [apply = std::move(apply)](const json& value, std::string_view key, const AppState&) -> ConfigChange {
        const std::optional<Enum> chosen = parseEnum<Enum>(requireString(value, key));
        if (!chosen) throw ControlFailure("bad_request", "Unknown " + std::string(key) + ".");
        return [apply, picked = *chosen](AppState& state) { apply(state, picked); };
    };
}

template <class Enum>
ConfigRow storedText(void (SessionControl::*setter)(Enum)) {
    return text<Enum>([setter](AppState& state, Enum chosen) { (state.session().*setter)(chosen); });
}

// The grace only means something while forceSleep is on; switching it off
// is always allowed.
ConfigChange sleepGrace(const json& value, std::string_view key, const AppState& state) {
    const bool on = requireBool(value, key);
    if (on && !state.session().config().value().forceSleep) {
        throw ControlFailure("dependency", "Enable forceSleep before sleepGrace.");
    }
    return storeFlag(&SessionControl::setSleepGrace, on);
}

// The guard steps once at the new setting, after the reply.
void setThermalGuard(AppState& state, bool on) {
    state.session().setThermalGuard(on);
    spawn(state.context().executor(), state.backpack().stepThermalGuard());
}

// True as finishing the setup sheet does: the tour counts as seen too, and
// the sheet closes.
void setSetupCompleted(AppState& state, bool completed) {
    if (!completed) {
        state.session().setSetupCompleted(false);
        return;
    }
    state.session().completeSetup();
    state.dashboard().hideSetup();
}

// Members left out take their defaults, not the current values.
ConfigChange backpack(const json& value, std::string_view, const AppState&) {
    if (!value.is_object()) {
        throw ControlFailure("bad_request", "backpack needs an object of BackpackSettings fields.");
    }
    BackpackSettings settings;
    try {
        settings = value.get<BackpackSettings>();
    } catch (const JsonError& error) {
        throw ControlFailure("bad_request", std::string("backpack: ") + error.what());
    }
    return [settings](AppState& state) { state.backpack().setBackpack(settings); };
}

// A number counts by its whole part, one beyond 64 bits as the nearest
// bound (the action keeps 3 to 100 only); a Boolean as 0 or 1.
std::optional<std::int64_t> warnPercentOf(const json& element) {
    if (element.is_boolean()) return element.get<bool>() ? 1 : 0;
    if (!element.is_number()) return std::nullopt;
    if (const auto whole = truncatedInteger<std::int64_t>(element)) return whole;
    return element.get<double>() > 0 ? std::numeric_limits<std::int64_t>::max()
                                     : std::numeric_limits<std::int64_t>::min();
}

// Elements of any other kind are skipped without an error.
ConfigChange batteryWarnPercents(const json& value, std::string_view, const AppState&) {
    if (!value.is_array()) throw ControlFailure("bad_request", "batteryWarnPercents must be an array.");
    std::vector<std::int64_t> percents;
    for (const json& element : value) {
        if (const auto percent = warnPercentOf(element)) percents.push_back(*percent);
    }
    return [percents](AppState& state) { state.session().setBatteryWarnPercents(percents); };
}

// The keys as a bridge writes them, exactly.
const std::map<std::string, ConfigRow, std::less<>>& configRows() {
    static const std::map<std::string, ConfigRow, std::less<>> rows = {
        {"keepDisplayAwake", storedFlag(&SessionControl::setKeepDisplayAwake)},
        {"batteryProtect", storedFlag(&SessionControl::setBatteryProtect)},
        {"batteryNotify", storedFlag(&SessionControl::setBatteryNotify)},
        {"lowMotionInLowPower", storedFlag(&SessionControl::setLowMotionInLowPower)},
        {"forceSleep", storedFlag(&SessionControl::setForceSleep)},
        {"sleepGrace", sleepGrace},
        {"thermalGuard", flag(setThermalGuard)},
        {"restoreWindow", storedFlag(&SessionControl::setRestoreWindow)},
        {"agentNativeRules", flag([](AppState& state, bool on) { state.leases().setAgentNativeRules(on); })},
        {"language", text<AppLanguage>([](AppState& state, AppLanguage language) {
             chooseLanguage(state.session(), language);
         })},
        {"uiStyle", storedText(&SessionControl::setUIWritingStyle)},
        {"appIconVariant", storedText(&SessionControl::setAppIconVariant)},
        {"setupCompleted", flag(setSetupCompleted)},
        {"backpack", backpack},
        {"backpackEnabled", flag([](AppState& state, bool on) {
             state.backpack().setBackpack(withBackpackEnabled(state.session().config().value().backpack, on));
         })},
        {"pinned", storedFlag(&SessionControl::setPinWindow)},
        {"frostOverlay", flag([](AppState& state, bool on) { state.workload().setFrostOverlay(on); })},
        {"frostEffect", text<FrostEffect>([](AppState& state, FrostEffect effect) {
             state.workload().setFrostEffect(effect);
         })},
        {"frostVisibility", text<FrostVisibility>([](AppState& state, FrostVisibility visibility) {
             state.workload().setFrostVisibility(visibility);
         })},
        {"frostAnimation", storedText(&SessionControl::setFrostAnimation)},
        {"batteryWarnPercents", batteryWarnPercents},
    };
    return rows;
}

// Never suspends. A save that failed still answers ok, with the value in
// effect; `warning` says it will not outlive a restart.
Task<json> setConfig(std::weak_ptr<AppState> weak, json args) {
    const json& key = controlArgument(args, "key");
    if (!key.is_string()) throw ControlFailure("bad_request", "config.set needs key and value.");
    if (!args.contains("value")) throw ControlFailure("bad_request", "config.set needs value.");
    const std::string& name = key.get_ref<const std::string&>();
    const auto row = configRows().find(name);
    if (row == configRows().end()) throw ControlFailure("unknown_key", "Unknown config key: " + name);
    const auto state = live(weak);
    const ConfigChange change = row->second(args.at("value"), name, *state);
    change(*state);
    const SessionControl& session = state->session();
    co_return json{{"config", configurationObject(session.config().value())},
                   {"session", sessionObject(session)},
                   {"warning", saveWarningObject(session)}};
}

} // namespace

// The coroutine takes its arguments by value: a Task starts only when
// awaited, after the call that made it has returned.
ControlCommandTable configCommands(const std::weak_ptr<AppState>& state) {
    return {{"config.set", [state](const json& args) { return setConfig(state, args); }}};
}

} // namespace qvn
