/*
 * Applies the part fields of a JSON fixture to an AppState, putting the app's parts into a chosen
 * state. A table gives each field its JSON kind and an apply function, and applyPartFields walks
 * that table, so the row order decides the order of application. Some functions go through the
 * parts' public setters and handlers; others write published values directly through
 * PartFixtureAccess. Errors are reported by throwing, and fields applied before the throw keep
 * their new values.
 */
#include "QuorvaneApp/State/Fixture/PartFixtureFields.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QuorvaneApp/State/Fixture/WorkloadFixtureFields.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Support/EnumTexts.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <optional>
#include <set>

namespace qvn {

// Sets the parts' published fields straight, as a fixture gives them.
class PartFixtureAccess {
public:
    // Picks the session value by field name. A name outside these five changes nothing and raises
    // no error, so a new health field needs both a branch here and a row in the table.
    static void setHealth(SessionControl& session, const nlohmann::json& value, const std::string& field) {
        if (field == "powerSnapshot") {
            PowerSnapshot power;
            power.onAC = value.value("onAC", true);
            // Without this member the snapshot keeps its own default. {"onAC": false, "percent":
            // 40} gives a machine on battery at 40 percent.
            if (value.contains("percent")) power.percent = value.at("percent").get<std::int64_t>();
            session.powerSnapshot_.set(power);
        } else if (field == "lowPowerMode") {
            session.lowPowerMode_.set(value.get<bool>());
        } else if (field == "helperError") {
            session.helperError_.set(value.get<std::string>());
        } else if (field == "helperSleepDisabled") {
            session.helperSleepDisabled_.set(value.get<bool>());
        } else if (field == "nuclearReady") {
            session.nuclearReady_.set(value.get<bool>());
        }
    }
    static void setBackpackStatus(BackpackControl& backpack, BackpackStatus status) {
        backpack.status_.set(std::move(status));
    }
    static void setThermalLevel(BackpackControl& backpack, ThermalLevel level) { backpack.thermalLevel_.set(level); }
    static void setAssertions(BlockersAndDisk& blockers, std::vector<SleepAssertion> assertions) {
        blockers.assertions_.set(std::move(assertions));
    }
    static void setAssertionsUpdated(BlockersAndDisk& blockers, std::chrono::system_clock::time_point updated) {
        blockers.assertionsUpdated_.set(updated);
    }
    // Takes the whole state because agentRulesState belongs to the leases part, while the other
    // four fields belong to the workload part. An unknown name matches no line and is ignored.
    static void setWorkload(AppState& state, const std::string& field, const nlohmann::json& value) {
        WorkloadControl& workload = state.workload();
        if (field == "memory") workload.memory_.set(sampleFromFixture(value));
        if (field == "rulesState") workload.rulesState_.set(rulesStateFromFixture(value));
        if (field == "runningApps") workload.runningApps_.set(runningAppsFromFixture(value));
        if (field == "frozenNames") workload.frozenNames_.set(frozenNamesFromFixture(value));
        if (field == "agentRulesState") state.leases().agentRulesState_.set(agentRulesStateFromFixture(value));
    }
    static void setDiskItems(BlockersAndDisk& blockers, std::vector<CleanupItem> items) {
        blockers.diskItems_.set(std::move(items));
    }
    static void setScanningDisk(BlockersAndDisk& blockers, bool scanning) { blockers.scanningDisk_.set(scanning); }
};

namespace {

// A member of the wrong JSON type is the fixture's fault.
template <class F>
void decoding(const std::string& field, F&& decode) {
    // Only exceptions of the JSON library are translated here. A FixtureError thrown inside
    // decode, with its own more exact message, passes through as it is.
    try {
        decode();
    } catch (const nlohmann::json::exception& error) {
        throw FixtureError("\"" + field + "\": " + error.what());
    }
}

void applySessionSnapshot(AppState& state, const nlohmann::json& value) {
    decoding("sessionSnapshot", [&] {
        SessionSnapshot snapshot;
        // A missing kind means idle, but a kind that is present and unknown is refused rather than
        // treated as idle.
        const auto kind = parseEnum<SessionKind>(value.value("kind", "idle"));
        if (!kind) throw FixtureError("\"sessionSnapshot.kind\" must be idle, timed or forever");
        snapshot.kind = *kind;
        snapshot.remaining = value.value("remaining", std::int64_t{0});
        snapshot.totalDuration = value.value("totalDuration", std::int64_t{0});
        // Handed to the session's change handler instead of being written to a field, so the
        // session treats it as it would any other change.
        state.session().handleSessionChange(snapshot);
    });
}

// Only the settings the views show so far; each through its setter, as the
// views change them.
void applyConfig(AppState& state, const nlohmann::json& value) {
    decoding("config", [&] {
        AppConfig config = state.session().config().value();
        nlohmann::json merged = config;
        // Laid over the current config, so a fixture names only the settings it changes. The
        // update works on top-level members: a nested object in the fixture replaces the old one
        // whole and is not merged into it.
        merged.update(value);
        // Converted back before the first setter runs, so a value of the wrong type throws while
        // the store is still unchanged.
        config = merged.get<AppConfig>();
        SessionStore& store = state.session().store();
        // A setting with no setter call in this list is merged above but never reaches the store,
        // so a new setting needs its own line here.
        store.setForceSleep(config.forceSleep);
        store.setSleepGrace(config.sleepGrace);
        store.setBatteryProtect(config.batteryProtect);
        store.setBatteryNotify(config.batteryNotify);
        store.setKeepDisplayAwake(config.keepDisplayAwake);
        store.setLowMotionInLowPower(config.lowMotionInLowPower);
        store.setBatteryWarnPercents(config.batteryWarnPercents);
        store.setBackpack(config.backpack);
        store.setFrostEffect(config.frostEffect);
        store.setFrostVisibility(config.frostVisibility);
        store.setFrostAnimation(config.frostAnimation);
        store.setThermalGuard(config.thermalGuard);
        store.setAgentNativeRules(config.agentNativeRules);
        store.setUIWritingStyle(config.uiStyle);
        store.setLanguage(config.language);
        store.setRestoreWindow(config.restoreWindow);
        store.setAppIconVariant(config.appIconVariant);
        // Comes after the last setter, when the store holds the complete new config.
        state.session().refresh();
    });
}

void applyBackpackStatus(AppState& state, const nlohmann::json& value) {
    decoding("backpackStatus", [&] {
        BackpackStatus status;
        // An empty object is a valid fixture: it gives an enabled, inactive status at nominal
        // thermal level that counts as having a sample.
        status.enabled = value.value("enabled", true);
        status.active = value.value("active", false);
        status.reason = value.value("reason", "");
        // An unknown level name falls back to nominal here, whereas the separate thermalLevel
        // field throws for one.
        status.thermal = parseEnum<ThermalLevel>(value.value("thermal", "nominal")).value_or(ThermalLevel::nominal);
        if (value.contains("temperatureC")) status.temperatureC = value.at("temperatureC").get<double>();
        status.frozenNames = value.value("frozenNames", std::vector<std::string>{});
        if (value.contains("lidClosed")) status.lidClosed = value.at("lidClosed").get<bool>();
        status.hasSample = value.value("hasSample", true);
        PartFixtureAccess::setBackpackStatus(state.backpack(), std::move(status));
    });
}

// Each entry as the reader gives it: {"pid", "name", "held", "kind",
// "reason"}, every text optional.
void applyAssertions(AppState& state, const nlohmann::json& value) {
    decoding("assertions", [&] {
        std::vector<SleepAssertion> assertions;
        for (const nlohmann::json& entry : value) {
            expectKind(entry, FixtureKind::object, "assertions[]");
            for (const auto& [name, member] : entry.items()) {
                // Unknown members are refused, so a misspelled name shows up as an error instead
                // of as an empty text.
                if (name != "pid" && name != "name" && name != "held" && name != "kind" && name != "reason") {
                    throw FixtureError("unknown member \"assertions[]." + name + "\"");
                }
            }
            // Only the pid is required; at() throws when it is missing, and decoding turns that
            // into a FixtureError. {"pid": 312, "name": "backup"} gives an entry whose held, kind
            // and reason are empty.
            assertions.push_back({entry.at("pid").get<std::int32_t>(), entry.value("name", ""), entry.value("held", ""),
                                  entry.value("kind", ""), entry.value("reason", "")});
        }
        // Published in one step after the loop, so a bad entry leaves the previous list in place.
        PartFixtureAccess::setAssertions(state.blockers(), std::move(assertions));
    });
}

void applyAssertionsUpdated(AppState& state, const nlohmann::json& value) {
    const std::optional<double> seconds = parseInternetDateTime(value.get<std::string>());
    if (!seconds) throw FixtureError("\"assertionsUpdated\" must be a date-time such as \"2026-12-14T05:52:54Z\"");
    // The parsed seconds are added to the system clock's epoch, the start of 1970 in UTC. Going
    // through a double-based duration keeps fractions as far as the clock resolves them: 2.5
    // becomes 2500 milliseconds after the epoch.
    PartFixtureAccess::setAssertionsUpdated(
        state.blockers(),
        std::chrono::system_clock::time_point{} +
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(*seconds)));
}

void applyThermalLevel(AppState& state, const nlohmann::json& name) {
    const std::optional<ThermalLevel> level = parseEnum<ThermalLevel>(name.get<std::string>());
    if (!level) throw FixtureError("\"thermalLevel\" must be nominal, fair, serious or critical");
    PartFixtureAccess::setThermalLevel(state.backpack(), *level);
}

void applyDiskItems(AppState& state, const nlohmann::json& value) {
    decoding("diskItems", [&] {
        std::vector<CleanupItem> items;
        for (const nlohmann::json& item : value) {
            // The id, name, path and kb members are required, while an item is cleanable only when
            // the fixture says so. Other members are ignored here, unlike in the assertions.
            items.push_back({item.at("id").get<std::string>(), item.at("name").get<std::string>(),
                             item.at("path").get<std::string>(), item.at("kb").get<std::int64_t>(),
                             item.value("cleanable", false)});
        }
        PartFixtureAccess::setDiskItems(state.blockers(), std::move(items));
    });
}

void applyBusy(AppState& state, const nlohmann::json& value) {
    // Replaces the whole set of busy keys. Reading into a set collapses repeats, so ["scan",
    // "scan"] marks one key.
    decoding("busy", [&] { state.context().busy().keys().set(value.get<std::set<std::string>>()); });
}

// Matches the exact lower-case names and returns nothing for others, which lets applyBanner refuse
// them instead of choosing a tone itself.
std::optional<Tone> parseTone(const std::string& text) {
    if (text == "info") return Tone::info;
    if (text == "warning") return Tone::warning;
    if (text == "error") return Tone::error;
    return std::nullopt;
}

void applyBanner(AppState& state, const nlohmann::json& banner) {
    // Names and kinds are checked before anything is read, so a bad member raises an error and no
    // banner appears. A banner without a tone is shown as info, and one without a text is shown
    // empty.
    for (const auto& [name, value] : banner.items()) {
        if (name != "text" && name != "tone") throw FixtureError("unknown member \"banner." + name + "\"");
        expectKind(value, FixtureKind::text, "banner." + name);
    }
    const std::optional<Tone> tone = parseTone(banner.value("tone", "info"));
    if (!tone) throw FixtureError("\"banner.tone\" must be \"info\", \"warning\" or \"error\"");
    state.context().showBanner(banner.value("text", ""), *tone);
}

// Makes the apply function for one workload row of the table. The lambda owns its copy of the
// name, because it lives in the static table long after this call returns.
std::function<void(AppState&, const nlohmann::json&)> workloadField(std::string field) {
    return [field = std::move(field)](AppState& state, const nlohmann::json& value) {
        PartFixtureAccess::setWorkload(state, field, value);
    };
}

void applyRequestedTab(AppState& state, const nlohmann::json& name) {
    const std::optional<DashboardTab> tab = parseEnum<DashboardTab>(name.get<std::string>());
    if (!tab) throw FixtureError("\"requestedTab\" must name a tab, e.g. \"Disk\"");
    state.dashboard().requestTab(*tab);
}

} // namespace

const std::vector<PartFixtureField>& partFixtureFields() {
    // Built on the first call and kept until the program ends, so the pointers that
    // findPartFixtureField returns into it stay valid.
    static const std::vector<PartFixtureField> fields{
        {"banner", FixtureKind::object, applyBanner},
        {"requestedTab", FixtureKind::text, applyRequestedTab},
        // The store's setters report its own session: the fixture's comes after.
        {"config", FixtureKind::object, applyConfig},
        {"sessionSnapshot", FixtureKind::object, applySessionSnapshot},
        {"powerSnapshot", FixtureKind::object,
         [](AppState& state, const nlohmann::json& value) {
             // Wrapped in decoding because the members inside the object can have wrong types even
             // when the value itself is an object. The plain booleans and texts below are read
             // directly.
             decoding("powerSnapshot", [&] { PartFixtureAccess::setHealth(state.session(), value, "powerSnapshot"); });
         }},
        {"lowPowerMode", FixtureKind::boolean,
         [](AppState& state, const nlohmann::json& value) {
             PartFixtureAccess::setHealth(state.session(), value, "lowPowerMode");
         }},
        {"helperError", FixtureKind::text,
         [](AppState& state, const nlohmann::json& value) {
             PartFixtureAccess::setHealth(state.session(), value, "helperError");
         }},
        {"helperSleepDisabled", FixtureKind::boolean,
         [](AppState& state, const nlohmann::json& value) {
             PartFixtureAccess::setHealth(state.session(), value, "helperSleepDisabled");
         }},
        {"nuclearReady", FixtureKind::boolean,
         [](AppState& state, const nlohmann::json& value) {
             PartFixtureAccess::setHealth(state.session(), value, "nuclearReady");
         }},
        {"backpackStatus", FixtureKind::object, applyBackpackStatus},
        {"busy", FixtureKind::array, applyBusy},
        {"assertions", FixtureKind::array, applyAssertions},
        {"assertionsUpdated", FixtureKind::text, applyAssertionsUpdated},
        {"memory", FixtureKind::object, workloadField("memory")},
        {"rulesState", FixtureKind::object, workloadField("rulesState")},
        {"agentRulesState", FixtureKind::object, workloadField("agentRulesState")},
        {"runningApps", FixtureKind::array, workloadField("runningApps")},
        {"frozenNames", FixtureKind::array, workloadField("frozenNames")},
        {"thermalLevel", FixtureKind::text, applyThermalLevel},
        {"diskItems", FixtureKind::array, applyDiskItems},
        {"scanningDisk", FixtureKind::boolean,
         [](AppState& state, const nlohmann::json& value) {
             PartFixtureAccess::setScanningDisk(state.blockers(), value.get<bool>());
         }},
    };
    return fields;
}

// Returns null for a name that is not in the table, which is how a caller can tell an unknown
// field from a known one. The caller does not own the result.
const PartFixtureField* findPartFixtureField(const std::string& name) {
    for (const PartFixtureField& field : partFixtureFields()) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

// The kind in a row is not compared with the value here, so callers must have done that already:
// several apply functions read the value outside decoding, where a wrong type would escape as a
// plain JSON exception. Names missing from the table are passed over silently.
void applyPartFields(AppState& state, const nlohmann::json& partFields) {
    for (const PartFixtureField& field : partFixtureFields()) {
        // Looked up by table row, so the order in the JSON does not matter: with both
        // sessionSnapshot and config present, config is applied first and the fixture's session is
        // the one that remains.
        if (const auto value = partFields.find(field.name); value != partFields.end()) field.apply(state, *value);
    }
}

} // namespace qvn
