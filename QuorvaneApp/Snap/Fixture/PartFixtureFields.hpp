#pragma once
// The parts' published fields a fixture may set, each with one decoder that
// checks its JSON shape and hands the value to the part's own setter. A
// view issue that first needs a field registers it here; every view shares
// it.
//
//   banner           {"text": text, "tone": "info" | "warning" | "error"}
//   sessionSnapshot  {"kind": "idle" | "timed" | "forever", "remaining": n,
//                     "totalDuration": n}
//   config           members of config.json; the Timer tab's and the frost
//                    settings, agentNativeRules, uiStyle, language,
//                    restoreWindow and appIconVariant apply
//   powerSnapshot    {"onAC": Boolean, "percent": n}
//   lowPowerMode     Boolean
//   helperError      text
//   helperSleepDisabled  Boolean: the helper's last sleep status
//   nuclearReady     Boolean: the password-less shutdown rule is in place
//   backpackStatus   {"active", "reason", "thermal", "temperatureC",
//                     "frozenNames", "lidClosed", "hasSample"}
//   busy             [text], the busy keys held
//   assertions       [{"pid": n, "name", "held", "kind", "reason"}], the
//                    sleep assertions as last read, texts optional
//   assertionsUpdated  text: when they were read, "2026-12-14T05:52:54Z"
//   memory, rulesState, agentRulesState, runningApps, frozenNames
//                    the Workload tab's fields (WorkloadFixtureFields)
//   diskItems        [{"id", "name", "path", "kb", "cleanable"}], the
//                    cleanup rows
//   scanningDisk     Boolean
//   focusState       {"isActive", "sessionEnd" (seconds since 1970),
//                     "blockedBundleIds", "hiddenBundleIds",
//                     "vaultedBundleIds", "challenge", "graceSeconds",
//                     "vaultEntries": [{"bundleId", "name", "originalPath"}],
//                     "lastError", "loadWarning", "busy", "vaultUnavailable"}
//   installedFocusApps [{"bundleId", "name", "path"}]
//   focusVaultEligibility {bundle id: "eligible" | "systemApp" |
//                     "outsideApplications" | "missing"}
//   thermalLevel     "nominal" | "fair" | "serious" | "critical"
//   temperatureC     number, °C
//   lidClosed        Boolean
//   leaseSummary     {"holders", "waitingForUser", "waitingForResource"}:
//                    arrays of intents {"id", "mode", "ttlSeconds",
//                    "createdAt", "state", "project", "reason", …}
//   agentLeaseActive, leaseRejectionReason
//                    Boolean, text: the lease as the session store left it
//   requestedTab     text: a tab's name as shown in English, e.g. "Disk";
//                    the dashboard takes the request when it comes on screen

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <functional>
#include <string>
#include <vector>

namespace qvn {

class AgentLeases;
class AppContext;
class AppState;
class BackpackControl;
class BlockersAndDisk;
class CoreLoadModel;
struct CoreLoadSample;
class DashboardActivity;
class FocusControl;
class SessionControl;
class WorkloadControl;

// The parts the fields land in: the whole state's, or in tests only those a
// view takes, each asked for when a field of it is given.
class FixtureParts {
public:
    virtual AppContext& context() = 0;
    virtual SessionControl& session() = 0;
    virtual WorkloadControl& workload() = 0;
    virtual AgentLeases& leases() = 0;
    virtual FocusControl& focus() = 0;
    virtual BackpackControl& backpack() = 0;
    virtual BlockersAndDisk& blockers() = 0;
    virtual DashboardActivity& dashboard() = 0;

protected:
    ~FixtureParts() = default;
};

struct PartFixtureField {
    std::string name;
    FixtureKind kind;
    // Throws a FixtureError naming the inner member that is wrong.
    std::function<void(FixtureParts& parts, const nlohmann::json& value)> apply;
};

const std::vector<PartFixtureField>& partFixtureFields();
const PartFixtureField* findPartFixtureField(const std::string& name);

// Applies every field of the fixture, in the order of the table.
void applyPartFields(FixtureParts& parts, const nlohmann::json& partFields);
void applyPartFields(AppState& state, const nlohmann::json& partFields);

// The core grid's reading, which the Status tab's fixture gives as a view
// member.
void setCoreLoadSample(CoreLoadModel& model, CoreLoadSample sample);

} // namespace qvn
