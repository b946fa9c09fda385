/*
 * Writes the part members of a fixture into the application's state so that a view can be drawn
 * from them. One table, partFixtureFields, ties a member's name to the JSON kind it must have and
 * to a decoder; readSnapFixture looks names up there and checks the outer kind, and
 * applyPartFields later runs the decoders in table order. A decoder builds a typed value, then
 * passes it to PartFixtureAccess, which sets the part's field directly, or to a method of the part
 * itself, as the config, banner, tab and session decoders do. Some decoders rely on that kind
 * check.
 */
#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QuorvaneApp/State/CoreLoadModel.hpp"
#include "QuorvaneApp/Snap/Fixture/WorkloadFixtureFields.hpp"
#include "QuorvaneApp/State/FocusControl.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Support/EnumTexts.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

namespace qvn {

// Sets the parts' published fields straight, as a fixture gives them.
class PartFixtureAccess {
public:
    // The field name selects the branch, and a name that matches none changes nothing and raises
    // no error. The strings passed from the table must therefore be spelled exactly as they are
    // here.
    static void setHealth(SessionControl& session, const nlohmann::json& value, const std::string& field) {
        if (field == "powerSnapshot") {
            PowerSnapshot power;
            // A missing "onAC" means mains power, and a missing "percent" leaves the member at its
            // default: {"percent": 40} gives onAC true and percent 40.
            power.onAC = value.value("onAC", true);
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
    static void setBusy(BusyKeys& busy, BusyKeys::Keys keys) { busy.keys_->set(std::move(keys)); }
    static void setBackpackStatus(BackpackControl& backpack, BackpackStatus status) {
        backpack.status_.set(std::move(status));
    }
    static void setThermalLevel(BackpackControl& backpack, ThermalLevel level) { backpack.thermalLevel_.set(level); }
    static void setHeat(BackpackControl& backpack, std::optional<double> celsius) { backpack.temperatureC_.set(celsius); }
    static void setLidClosed(BackpackControl& backpack, bool closed) { backpack.lidClosed_.set(closed); }
    // Handles the three lease members by name; leaseField passes the same string it was built
    // with, so an unknown name would be ignored here.
    static void setLease(AgentLeases& leases, const std::string& field, const nlohmann::json& value) {
        if (field == "leaseSummary") {
            // An absent list counts as an empty array, so a summary that gives only "holders" is
            // valid and has nobody waiting for the user or for a resource.
            const auto intents = [&](const char* list) {
                return value.value(list, nlohmann::json::array()).get<std::vector<AgentIntent>>();
            };
            leases.leaseSummary_.set(
                WakeLeaseSummary(intents("holders"), intents("waitingForUser"), intents("waitingForResource")));
        } else if (field == "agentLeaseActive") {
            leases.agentLeaseActive_.set(value.get<bool>());
        } else if (field == "leaseRejectionReason") {
            leases.leaseRejectionReason_.set(value.get<std::string>());
        }
    }
    static void setAssertions(BlockersAndDisk& blockers, std::vector<SleepAssertion> assertions) {
        blockers.assertions_.set(std::move(assertions));
    }
    static void setAssertionsUpdated(BlockersAndDisk& blockers, std::chrono::system_clock::time_point updated) {
        blockers.assertionsUpdated_.set(updated);
    }
    // The names differ, so at most one of these tests succeeds. "agentRulesState" lands in the
    // leases part and not in the workload part, yet workload() is asked for first in every case,
    // so a FixtureParts must be able to supply both for that field.
    static void setWorkload(FixtureParts& parts, const std::string& field, const nlohmann::json& value) {
        WorkloadControl& workload = parts.workload();
        if (field == "memory") workload.memory_.set(sampleFromFixture(value));
        if (field == "rulesState") workload.rulesState_.set(rulesStateFromFixture(value));
        if (field == "runningApps") workload.runningApps_.set(runningAppsFromFixture(value));
        if (field == "frozenNames") workload.frozenNames_.set(frozenNamesFromFixture(value));
        if (field == "agentRulesState") parts.leases().agentRulesState_.set(agentRulesStateFromFixture(value));
    }
    static void setDiskItems(BlockersAndDisk& blockers, std::vector<CleanupItem> items) {
        blockers.diskItems_.set(std::move(items));
    }
    static void setScanningDisk(BlockersAndDisk& blockers, bool scanning) { blockers.scanningDisk_.set(scanning); }
    static void setCoreLoad(CoreLoadModel& model, CoreLoadSample sample) { model.sample_.set(std::move(sample)); }
    // Through the controller, whose own snapshot reaches the part later.
    static void setFocusState(FocusControl& focus, const FocusSnapshot& snapshot) {
        // Expects a controller with no session running: an inactive snapshot merely skips the
        // start, and nothing here ends a session that is already on.
        FocusController& controller = focus.focus();
        if (snapshot.isActive) controller.shield.startSession(std::nullopt);
        // A reference, so the assignments below change the controller's own configuration; with a
        // copy, publish() would not see them.
        FocusConfig& rules = controller.shield.config;
        // The session was started with no end, so the snapshot's end, which may be absent too, is
        // written after the start.
        rules.sessionEnd = snapshot.sessionEnd;
        rules.blockedBundleIds = snapshot.blockedBundleIds;
        rules.hiddenBundleIds = snapshot.hiddenBundleIds;
        rules.vaultedBundleIds = snapshot.vaultedBundleIds;
        rules.challenge = snapshot.challenge;
        rules.graceSeconds = snapshot.graceSeconds;
        controller.cachedVaultEntries = snapshot.vaultEntries;
        controller.lastError = snapshot.lastError;
        controller.loadWarning = snapshot.loadWarning;
        controller.isBusy = snapshot.busy;
        controller.vaultUnavailable = snapshot.vaultUnavailable;
        // Comes after the last assignment, because what is published has to reflect the rules,
        // vault entries, messages and flags set above.
        controller.publish();
        // Copies the published snapshot into the part at once, so that a view drawn straight after
        // this call already shows the fixture's focus state.
        focus.focusState_.set(controller.snapshot.value());
    }
    static void setInstalledFocusApps(FocusControl& focus, std::vector<InstalledApp> apps) {
        focus.installedFocusApps_.set(std::move(apps));
    }
    static void setFocusVaultEligibility(FocusControl& focus, std::map<std::string, VaultEligibility> eligibility) {
        focus.focusVaultEligibility_.set(std::move(eligibility));
    }
};

namespace {

// Presents a whole AppState as FixtureParts by forwarding each request to the matching accessor.
// It keeps only a reference, so the state must outlive it.
class StatePartsOf final : public FixtureParts {
public:
    explicit StatePartsOf(AppState& state) : state_(state) {}
    AppContext& context() override { return state_.context(); }
    SessionControl& session() override { return state_.session(); }
    WorkloadControl& workload() override { return state_.workload(); }
    AgentLeases& leases() override { return state_.leases(); }
    FocusControl& focus() override { return state_.focusControl(); }
    BackpackControl& backpack() override { return state_.backpack(); }
    BlockersAndDisk& blockers() override { return state_.blockers(); }
    DashboardActivity& dashboard() override { return state_.dashboard(); }

private:
    AppState& state_;
};

// A member of the wrong JSON type is the fixture's fault.
template <class F>
void decoding(const std::string& field, F&& decode) {
    // Only the JSON library's exceptions are translated. A FixtureError thrown inside decode
    // passes through unchanged and keeps its more exact message, while a missing "kb" in a disk
    // item, for example, surfaces as "diskItems" followed by the library's own text.
    try {
        decode();
    } catch (const nlohmann::json::exception& error) {
        throw FixtureError("\"" + field + "\": " + error.what());
    }
}

// Goes through handleSessionChange, so the session part reacts as it does to a change it is told
// about, instead of having one field overwritten. An empty object gives an idle session with 0
// remaining and 0 total.
void applySessionSnapshot(FixtureParts& parts, const nlohmann::json& value) {
    decoding("sessionSnapshot", [&] {
        SessionSnapshot snapshot;
        const auto kind = parseEnum<SessionKind>(value.value("kind", "idle"));
        // parseEnum gives no value for an unknown name, and the error then lists the accepted
        // ones.
        if (!kind) throw FixtureError("\"sessionSnapshot.kind\" must be idle, timed or forever");
        snapshot.kind = *kind;
        snapshot.remaining = value.value("remaining", std::int64_t{0});
        snapshot.totalDuration = value.value("totalDuration", std::int64_t{0});
        parts.session().handleSessionChange(snapshot);
    });
}

// Starts from a default snapshot and fills in what is given. An empty object means an inactive
// session, three empty bundle sets, the math challenge and a grace of 300 seconds.
void applyFocusState(FixtureParts& parts, const nlohmann::json& value) {
    decoding("focusState", [&] {
        FocusSnapshot focus;
        focus.isActive = value.value("isActive", false);
        if (value.contains("sessionEnd")) focus.sessionEnd = value.at("sessionEnd").get<double>();
        // The bundle lists are read as sets, so an id given twice counts once and the order in the
        // fixture does not matter.
        focus.blockedBundleIds = value.value("blockedBundleIds", std::set<std::string>{});
        focus.hiddenBundleIds = value.value("hiddenBundleIds", std::set<std::string>{});
        focus.vaultedBundleIds = value.value("vaultedBundleIds", std::set<std::string>{});
        const auto challenge = parseEnum<FocusChallenge>(value.value("challenge", "math"));
        if (!challenge) throw FixtureError("\"focusState.challenge\" must be math, wait or type");
        focus.challenge = *challenge;
        focus.graceSeconds = value.value("graceSeconds", std::int64_t{300});
        for (const nlohmann::json& entry : value.value("vaultEntries", nlohmann::json::array())) {
            VaultEntry vaulted;
            // Only "bundleId" is required. The name falls back to it, so {"bundleId": "a.b"}
            // yields an entry named "a.b" with an empty original path.
            vaulted.bundleId = entry.at("bundleId").get<std::string>();
            vaulted.name = entry.value("name", vaulted.bundleId);
            vaulted.originalPath = entry.value("originalPath", "");
            focus.vaultEntries.push_back(vaulted);
        }
        if (value.contains("lastError")) focus.lastError = value.at("lastError").get<std::string>();
        if (value.contains("loadWarning")) focus.loadWarning = value.at("loadWarning").get<std::string>();
        focus.busy = value.value("busy", false);
        focus.vaultUnavailable = value.value("vaultUnavailable", false);
        PartFixtureAccess::setFocusState(parts.focus(), focus);
    });
}

void applyInstalledFocusApps(FixtureParts& parts, const nlohmann::json& value) {
    decoding("installedFocusApps", [&] {
        std::vector<InstalledApp> apps;
        for (const nlohmann::json& app : value) {
            // "bundleId" and "name" must be present, since at() throws without them and decoding
            // reports it; "path" may be left out. The last member is false for every app, whatever
            // the fixture says.
            apps.push_back({app.at("bundleId").get<std::string>(), app.at("name").get<std::string>(),
                            app.value("path", ""), false});
        }
        PartFixtureAccess::setInstalledFocusApps(parts.focus(), std::move(apps));
    });
}

// Matches the exact, case-sensitive spelling. The empty result lets the caller raise the error,
// which names the accepted values.
std::optional<VaultEligibility> parseEligibility(const std::string& text) {
    if (text == "eligible") return VaultEligibility::eligible;
    if (text == "systemApp") return VaultEligibility::systemApp;
    if (text == "outsideApplications") return VaultEligibility::outsideApplications;
    if (text == "missing") return VaultEligibility::missing;
    return std::nullopt;
}

void applyFocusVaultEligibility(FixtureParts& parts, const nlohmann::json& value) {
    decoding("focusVaultEligibility", [&] {
        std::map<std::string, VaultEligibility> eligibility;
        // Here the keys are data, namely the bundle ids, so they are not checked against a list of
        // names. The part is set only after the loop, so one bad value leaves it as it was.
        for (const auto& [id, text] : value.items()) {
            const auto parsed = parseEligibility(text.get<std::string>());
            if (!parsed) throw FixtureError("\"focusVaultEligibility\" values must be eligible, systemApp, outsideApplications or missing");
            eligibility[id] = *parsed;
        }
        PartFixtureAccess::setFocusVaultEligibility(parts.focus(), std::move(eligibility));
    });
}

// Only the settings the views show so far; each through its setter, as the
// views change them.
void applyConfig(FixtureParts& parts, const nlohmann::json& value) {
    decoding("config", [&] {
        // Lays the fixture's members over the current configuration: the current one is turned
        // into JSON, update() replaces the top-level members given, and the result is decoded
        // again. A fixture with only "keepDisplayAwake" thus keeps the present value of every
        // other setting. update() is shallow, so a nested object replaces the old one as a whole.
        AppConfig config = parts.session().config().value();
        nlohmann::json merged = config;
        merged.update(value);
        config = merged.get<AppConfig>();
        // Decoding is finished at this point, so a member that fails to decode throws before any
        // setting changes. The setters below all run, also for settings the fixture left out,
        // which are simply set to their current value. A setting without a call here is decoded
        // but goes no further.
        SessionControl& session = parts.session();
        session.setForceSleep(config.forceSleep);
        session.setSleepGrace(config.sleepGrace);
        session.setBatteryProtect(config.batteryProtect);
        session.setBatteryNotify(config.batteryNotify);
        session.setKeepDisplayAwake(config.keepDisplayAwake);
        session.setLowMotionInLowPower(config.lowMotionInLowPower);
        session.setBatteryWarnPercents(config.batteryWarnPercents);
        session.setBackpack(config.backpack);
        session.setFrostEffect(config.frostEffect);
        session.setFrostVisibility(config.frostVisibility);
        session.setFrostAnimation(config.frostAnimation);
        session.setThermalGuard(config.thermalGuard);
        session.setAgentNativeRules(config.agentNativeRules);
        session.setUIWritingStyle(config.uiStyle);
        session.setLanguage(config.language);
        session.setRestoreWindow(config.restoreWindow);
        session.setAppIconVariant(config.appIconVariant);
    });
}

void applyBackpackStatus(FixtureParts& parts, const nlohmann::json& value) {
    decoding("backpackStatus", [&] {
        BackpackStatus status;
        // An empty object describes a backpack that is enabled, has a sample, is not active and is
        // at the nominal level; a fixture states only what departs from that.
        status.enabled = value.value("enabled", true);
        status.active = value.value("active", false);
        status.reason = value.value("reason", "");
        // A text that names no level becomes nominal here, without an error.
        status.thermal = parseEnum<ThermalLevel>(value.value("thermal", "nominal")).value_or(ThermalLevel::nominal);
        // Read only when present, so a missing temperature stays at the default of the status and
        // is not turned into 0 degrees. The lid below works the same way.
        if (value.contains("temperatureC")) status.temperatureC = value.at("temperatureC").get<double>();
        status.frozenNames = value.value("frozenNames", std::vector<std::string>{});
        if (value.contains("lidClosed")) status.lidClosed = value.at("lidClosed").get<bool>();
        status.hasSample = value.value("hasSample", true);
        PartFixtureAccess::setBackpackStatus(parts.backpack(), std::move(status));
    });
}

// Each entry as the reader gives it: {"pid", "name", "held", "kind",
// "reason"}, every text optional.
void applyAssertions(FixtureParts& parts, const nlohmann::json& value) {
    decoding("assertions", [&] {
        std::vector<SleepAssertion> assertions;
        for (const nlohmann::json& entry : value) {
            // Must come before items(), which treats a plain value as a single member with an
            // empty name. The entry 5 would otherwise be reported as an unknown member and not as
            // something that must be an object.
            expectKind(entry, FixtureKind::object, "assertions[]");
            for (const auto& [name, member] : entry.items()) {
                // Since the texts are optional, a misspelt "reson" would otherwise pass unnoticed
                // and leave an empty reason. A new member has to be added both to this test and to
                // the initializer below.
                if (name != "pid" && name != "name" && name != "held" && name != "kind" && name != "reason") {
                    throw FixtureError("unknown member \"assertions[]." + name + "\"");
                }
            }
            // "pid" is required, and at() makes its absence an error. The values are positional,
            // so their order must stay that of SleepAssertion's members.
            assertions.push_back({entry.at("pid").get<std::int32_t>(), entry.value("name", ""), entry.value("held", ""),
                                  entry.value("kind", ""), entry.value("reason", "")});
        }
        PartFixtureAccess::setAssertions(parts.blockers(), std::move(assertions));
    });
}

void applyAssertionsUpdated(FixtureParts& parts, const nlohmann::json& value) {
    // Needs no decoding wrapper, because the table declares this field as text and readSnapFixture
    // has checked that before the value gets here.
    const std::optional<double> seconds = parseInternetDateTime(value.get<std::string>());
    if (!seconds) throw FixtureError("\"assertionsUpdated\" must be a date-time such as \"2026-12-14T05:52:54Z\"");
    // Adds the parsed seconds to the clock's epoch. They are a double, so the cast to the clock's
    // own integer duration is needed, and it cuts off any fraction smaller than one tick.
    PartFixtureAccess::setAssertionsUpdated(
        parts.blockers(),
        std::chrono::system_clock::time_point{} +
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(*seconds)));
}

void applyThermalLevel(FixtureParts& parts, const nlohmann::json& name) {
    const std::optional<ThermalLevel> level = parseEnum<ThermalLevel>(name.get<std::string>());
    // Only the four listed names are accepted; the level is set only once the name has been
    // recognised.
    if (!level) throw FixtureError("\"thermalLevel\" must be nominal, fair, serious or critical");
    PartFixtureAccess::setThermalLevel(parts.backpack(), *level);
}

void applyDiskItems(FixtureParts& parts, const nlohmann::json& value) {
    decoding("diskItems", [&] {
        std::vector<CleanupItem> items;
        for (const nlohmann::json& item : value) {
            // The four descriptive members are required, while "cleanable" defaults to false, so a
            // row counts as cleanable only when the fixture says so. The order follows
            // CleanupItem's members.
            items.push_back({item.at("id").get<std::string>(), item.at("name").get<std::string>(),
                             item.at("path").get<std::string>(), item.at("kb").get<std::int64_t>(),
                             item.value("cleanable", false)});
        }
        PartFixtureAccess::setDiskItems(parts.blockers(), std::move(items));
    });
}

void applyBusy(FixtureParts& parts, const nlohmann::json& value) {
    decoding("busy", [&] { PartFixtureAccess::setBusy(parts.context().busy(), value.get<BusyKeys::Keys>()); });
}

std::optional<Tone> parseTone(const std::string& text) {
    if (text == "info") return Tone::info;
    if (text == "warning") return Tone::warning;
    if (text == "error") return Tone::error;
    return std::nullopt;
}

void applyBanner(FixtureParts& parts, const nlohmann::json& banner) {
    // Checks name and kind of each member first, so the value() calls below cannot meet a wrong
    // type. {"text": "Saved"} passes and is shown as "Saved" with the info tone.
    for (const auto& [name, value] : banner.items()) {
        if (name != "text" && name != "tone") throw FixtureError("unknown member \"banner." + name + "\"");
        expectKind(value, FixtureKind::text, "banner." + name);
    }
    const std::optional<Tone> tone = parseTone(banner.value("tone", "info"));
    if (!tone) throw FixtureError("\"banner.tone\" must be \"info\", \"warning\" or \"error\"");
    parts.context().showBanner(banner.value("text", ""), *tone);
}

// Intents in their plain keyed form; a malformed one is the fixture's fault.
std::function<void(FixtureParts&, const nlohmann::json&)> leaseField(std::string field) {
    // The closure is stored in the table and outlives this call, so it owns its copy of the name,
    // which serves both to select the branch in setLease and to label errors.
    return [field = std::move(field)](FixtureParts& parts, const nlohmann::json& value) {
        try {
            // Two layers are needed: decoding translates the JSON library's exceptions, and the
            // catch below does the same for JsonError, which decoding lets through.
            decoding(field, [&] { PartFixtureAccess::setLease(parts.leases(), field, value); });
        } catch (const JsonError& error) {
            throw FixtureError("\"" + field + "\": " + error.what());
        }
    };
}

// The name is also the selector in setWorkload and must match one tested there. Whatever the
// decoders called there throw passes on unchanged.
std::function<void(FixtureParts&, const nlohmann::json&)> workloadField(std::string field) {
    return [field = std::move(field)](FixtureParts& parts, const nlohmann::json& value) {
        PartFixtureAccess::setWorkload(parts, field, value);
    };
}

// Only leaves a request with the dashboard part; no view is touched here.
void applyRequestedTab(FixtureParts& parts, const nlohmann::json& name) {
    const std::optional<DashboardTab> tab = parseEnum<DashboardTab>(name.get<std::string>());
    if (!tab) throw FixtureError("\"requestedTab\" must name a tab, e.g. \"Disk\"");
    parts.dashboard().requestTab(*tab);
}

} // namespace

// A plain function because PartFixtureAccess is defined in this source file alone, and callers
// elsewhere see just the header.
void setCoreLoadSample(CoreLoadModel& model, CoreLoadSample sample) {
    PartFixtureAccess::setCoreLoad(model, std::move(sample));
}

const std::vector<PartFixtureField>& partFixtureFields() {
    // Built once, on the first call, and constant afterwards, so pointers handed out by
    // findPartFixtureField stay valid. The order of the entries is the order in which they are
    // applied; a new field needs a name, the outer kind and a decoder that handles the inner
    // members.
    static const std::vector<PartFixtureField> fields{
        {"banner", FixtureKind::object, applyBanner},
        {"requestedTab", FixtureKind::text, applyRequestedTab},
        // The store's setters report its own session: the fixture's comes after.
        {"config", FixtureKind::object, applyConfig},
        {"sessionSnapshot", FixtureKind::object, applySessionSnapshot},
        {"powerSnapshot", FixtureKind::object,
         [](FixtureParts& parts, const nlohmann::json& value) {
             // Wrapped in decoding because the table checks only that this is an object; "onAC" or
             // "percent" may still hold the wrong type.
             decoding("powerSnapshot", [&] { PartFixtureAccess::setHealth(parts.session(), value, "powerSnapshot"); });
         }},
        {"lowPowerMode", FixtureKind::boolean,
         [](FixtureParts& parts, const nlohmann::json& value) {
             // Read without a wrapper, as the Boolean kind has been checked when the fixture was
             // read. The other single-value entries rest on the same check.
             PartFixtureAccess::setHealth(parts.session(), value, "lowPowerMode");
         }},
        {"helperError", FixtureKind::text,
         [](FixtureParts& parts, const nlohmann::json& value) {
             PartFixtureAccess::setHealth(parts.session(), value, "helperError");
         }},
        {"helperSleepDisabled", FixtureKind::boolean,
         [](FixtureParts& parts, const nlohmann::json& value) {
             PartFixtureAccess::setHealth(parts.session(), value, "helperSleepDisabled");
         }},
        {"nuclearReady", FixtureKind::boolean,
         [](FixtureParts& parts, const nlohmann::json& value) {
             PartFixtureAccess::setHealth(parts.session(), value, "nuclearReady");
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
        {"temperatureC", FixtureKind::number,
         [](FixtureParts& parts, const nlohmann::json& value) {
             // The number kind admits integers and fractions alike, so 41 arrives as 41.0.
             PartFixtureAccess::setHeat(parts.backpack(), value.get<double>());
         }},
        {"lidClosed", FixtureKind::boolean,
         [](FixtureParts& parts, const nlohmann::json& value) {
             PartFixtureAccess::setLidClosed(parts.backpack(), value.get<bool>());
         }},
        {"leaseSummary", FixtureKind::object, leaseField("leaseSummary")},
        {"agentLeaseActive", FixtureKind::boolean, leaseField("agentLeaseActive")},
        {"leaseRejectionReason", FixtureKind::text, leaseField("leaseRejectionReason")},
        {"diskItems", FixtureKind::array, applyDiskItems},
        {"scanningDisk", FixtureKind::boolean,
         [](FixtureParts& parts, const nlohmann::json& value) {
             PartFixtureAccess::setScanningDisk(parts.blockers(), value.get<bool>());
         }},
        {"focusState", FixtureKind::object, applyFocusState},
        {"installedFocusApps", FixtureKind::array, applyInstalledFocusApps},
        {"focusVaultEligibility", FixtureKind::object, applyFocusVaultEligibility},
    };
    return fields;
}

// The null result is how readSnapFixture learns that a member is unknown.
const PartFixtureField* findPartFixtureField(const std::string& name) {
    for (const PartFixtureField& field : partFixtureFields()) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

void applyPartFields(FixtureParts& parts, const nlohmann::json& partFields) {
    // Walks the table and not the JSON object, so the table's order decides what lands first,
    // whatever the order of the keys. A name missing from the table is skipped in silence, which
    // is why readSnapFixture rejects it earlier. If a decoder throws, the fields before it stay
    // applied.
    for (const PartFixtureField& field : partFixtureFields()) {
        if (const auto value = partFields.find(field.name); value != partFields.end()) field.apply(parts, *value);
    }
}

void applyPartFields(AppState& state, const nlohmann::json& partFields) {
    // The adapter is needed only during this call, and being a FixtureParts it selects the
    // overload above.
    StatePartsOf parts(state);
    applyPartFields(parts, partFields);
}

} // namespace qvn
