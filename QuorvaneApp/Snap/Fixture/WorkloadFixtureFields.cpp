/*
 * Builds the workload records of a fixture from parsed JSON: a sample, rule lists, agent sessions,
 * running apps and frozen names. Each public function does its reading inside decodeField, which
 * rethrows JSON errors as a FixtureError that starts with the field's name. Inside, small readers
 * turn one JSON object into one record and call each other for nested ones. Most missing members
 * take a default, while optional ones stay unset.
 */
#include "QuorvaneApp/Snap/Fixture/WorkloadFixtureFields.hpp"

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

// Missing and null both give nullopt, whereas value() with a default throws when the member is
// present but null. A value of the wrong type still throws from get().
template <class T>
std::optional<T> optional(const nlohmann::json& value, const char* member) {
    const auto found = value.find(member);
    if (found == value.end() || found->is_null()) return std::nullopt;
    return found->get<T>();
}

// Missing or null gives the fallback, but a text parseEnum does not know is an error, so a
// misspelt mode cannot pass as the default. The where path goes into the message:
// "rulesState.rules" with member "mode" is reported as "rulesState.rules.mode".
template <class Enum>
Enum enumMember(const nlohmann::json& value, const char* member, Enum fallback, const std::string& where) {
    const auto text = optional<std::string>(value, member);
    if (!text) return fallback;
    const auto parsed = parseEnum<Enum>(*text);
    if (!parsed) throw FixtureError("\"" + where + "." + member + "\" is not one of its values: " + *text);
    return *parsed;
}

// The member itself, not a copy: a sample's apps run to thousands. Missing
// or null, it reads as an empty array.
const nlohmann::json& listMember(const nlohmann::json& value, const char* member) {
    // Static, because the function returns a reference that has to outlive the call.
    static const nlohmann::json none = nlohmann::json::array();
    const auto found = value.find(member);
    return found == value.end() || found->is_null() ? none : *found;
}

ProcessOrigin originFrom(const nlohmann::json& value) {
    return {value.value("name", ""), value.value("kind", "app"), value.value("chain", std::vector<std::string>{}),
            value.value("count", std::int64_t{0}), value.value("pids", std::vector<pid_t>{})};
}

// The type of each default picks the type that is read: std::int64_t{0} reads a 64-bit number
// where a plain 0 would read an int, and 0.0 keeps the fraction.
SampledApp appFrom(const nlohmann::json& value) {
    SampledApp app;
    app.name = value.value("name", "");
    app.bundleId = optional<std::string>(value, "bundleId");
    app.kind = value.value("kind", "app");
    app.memMB = value.value("memMB", std::int64_t{0});
    app.memPercent = value.value("memPercent", 0.0);
    app.cpu = value.value("cpu", 0.0);
    app.processCount = value.value("processCount", std::int64_t{0});
    app.pids = value.value("pids", std::vector<pid_t>{});
    app.frozen = value.value("frozen", false);
    app.partial = value.value("partial", false);
    app.core = value.value("core", "unknown");
    // value() returns a copy of the list here, which the loop keeps alive until it ends. A null
    // list has nothing to iterate, so it adds no origins.
    for (const auto& origin : value.value("origins", nlohmann::json::array())) app.origins.push_back(originFrom(origin));
    return app;
}

SystemMetrics systemFrom(const nlohmann::json& value) {
    SystemMetrics system;
    system.totalRAMMB = value.value("totalRAMMB", std::int64_t{0});
    system.pressureFreePct = optional<double>(value, "pressureFreePct");
    // A missing swap leaves the field unset, while an empty object sets it to zeros. A null one is
    // an error, since value() throws on anything but an object. The same holds for disk below.
    if (const auto swap = value.find("swap"); swap != value.end()) {
        system.swap = SwapMetrics{swap->value("usedMB", std::int64_t{0}), swap->value("totalMB", std::int64_t{0})};
    }
    if (const auto disk = value.find("disk"); disk != value.end()) {
        system.disk = DiskUsage{disk->value("totalGB", 0.0), disk->value("freeGB", 0.0),
                                disk->value("usedPct", std::int64_t{0})};
    }
    return system;
}

AgentSession sessionFrom(const nlohmann::json& value) {
    AgentSession session;
    session.id = value.value("id", "");
    session.rootPid = value.value("rootPid", pid_t{0});
    // The last argument is only the path for the error message; it does not affect where the
    // member is looked up.
    session.harness = enumMember(value, "harness", AgentHarness::unknown, "agentRulesState.sessions.session");
    session.executable = value.value("executable", "");
    session.projectPath = value.value("projectPath", "");
    session.projectName = value.value("projectName", "");
    session.sourceName = value.value("sourceName", "launchd");
    session.sourceBundleId = optional<std::string>(value, "sourceBundleId");
    session.pids = value.value("pids", std::vector<pid_t>{});
    session.cpu = value.value("cpu", 0.0);
    session.memoryMB = value.value("memoryMB", std::int64_t{0});
    return session;
}

// A member of the wrong JSON type is the fixture's fault.
template <class F>
auto decodeField(const std::string& field, F&& decode) {
    try {
        // The auto return type hands the result back by value. Reading has to happen inside the
        // callable, because anything read before the call would throw past these handlers.
        return decode();
    } catch (const nlohmann::json::exception& error) {
        throw FixtureError("\"" + field + "\": " + error.what());
    } catch (const JsonError& error) {
        throw FixtureError("\"" + field + "\": " + error.what());
    }
}

} // namespace

// Errors are reported under "memory", the field's name in the fixture. The apps are walked through
// listMember by reference, and the smaller system object is copied.
SampleSnapshot sampleFromFixture(const nlohmann::json& value) {
    return decodeField("memory", [&] {
        SampleSnapshot sample;
        std::vector<SampledApp> apps;
        for (const auto& app : listMember(value, "apps")) apps.push_back(appFrom(app));
        sample.apps = std::move(apps);
        sample.cpuExact = value.value("cpuExact", false);
        // A missing system becomes an empty object, which systemFrom reads as 0 MB of RAM with
        // pressure, swap and disk unset.
        sample.system = systemFrom(value.value("system", nlohmann::json::object()));
        return sample;
    });
}

RulesState rulesStateFromFixture(const nlohmann::json& value) {
    return decodeField("rulesState", [&] {
        RulesState state;
        for (const auto& rule : value.value("rules", nlohmann::json::array())) {
            // Braces fill the rule by position, so this order has to follow the order of the
            // record's members.
            state.rules.push_back({rule.value("bundleId", ""), rule.value("name", ""),
                                   enumMember(rule, "mode", RuleMode::full, "rulesState.rules"),
                                   rule.value("addedAt", std::int64_t{0})});
        }
        return state;
    });
}

AgentRulesState agentRulesStateFromFixture(const nlohmann::json& value) {
    return decodeField("agentRulesState", [&] {
        AgentRulesState state;
        for (const auto& entry : value.value("sessions", nlohmann::json::array())) {
            AgentRulesState::SessionRow row;
            // A row without a session still counts: it gets a session made wholly of defaults.
            row.session = sessionFrom(entry.value("session", nlohmann::json::object()));
            if (const auto match = entry.find("match"); match != entry.end()) {
                // An empty match object still makes a rule: target session, an empty value and
                // mode full. Only leaving match out keeps the row without one.
                const auto kind = enumMember(*match, "target", AgentRuleTarget::Kind::session,
                                             "agentRulesState.sessions.match");
                row.match = AgentRuleMatch{{kind, match->value("value", "")},
                                           enumMember(*match, "mode", RuleMode::full, "agentRulesState.sessions.match")};
            }
            if (const auto declaration = entry.find("declaration"); declaration != entry.end()) {
                // The conversion registered for AgentIntent reads this. A null is handed to it as
                // well, not treated as missing.
                row.declaration = declaration->get<AgentIntent>();
            }
            state.sessions.push_back(std::move(row));
        }
        state.rules = value.value("rules", std::vector<AgentRule>{});
        return state;
    });
}

std::vector<RunningApp> runningAppsFromFixture(const nlohmann::json& value) {
    return decodeField("runningApps", [&] {
        std::vector<RunningApp> apps;
        for (const auto& app : value) {
            const std::string name = app.value("name", "");
            // The bundle path follows from the name unless it is given: "Mail" yields
            // "/Applications/Mail.app". Apps without a pid all get 2, so give pids where they must
            // differ.
            apps.push_back({app.value("bundleId", ""), name, app.value("pid", pid_t{2}),
                            app.value("bundlePath", "/Applications/" + name + ".app")});
        }
        return apps;
    });
}

// There is no default here: the value itself has to be an array of strings, and null or another
// type ends in a FixtureError.
std::vector<std::string> frozenNamesFromFixture(const nlohmann::json& value) {
    return decodeField("frozenNames", [&] { return value.get<std::vector<std::string>>(); });
}

} // namespace qvn
