#pragma once
// The JSON objects in which control replies carry the application's records.
// Each builder reads its record as it stands, on the main executor, and
// never fails, waits or changes anything. A value a record may lack is
// written as null, never left out; only the power and memory objects become
// {} without a reading or a sample.

#include "QuorvaneApp/State/FocusSnapshot.hpp"
#include "QuorvaneApp/State/InstalledAppsStore.hpp"
#include "QVNCore/Agents/AgentIntent.hpp"
#include "QVNCore/Agents/AgentRulesState.hpp"
#include "QVNCore/KeepAwake/DecisionLog.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"
#include "QVNCore/KeepAwake/SessionEngine.hpp"
#include "QVNCore/Services/VaultEntry.hpp"
#include "QVNCore/Services/VaultError.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace qvn {

class AppState;
class SessionControl;

// The whole application: app, session, config, helper, power, thermal state,
// frozen apps, rules, agent sessions, Focus, memory and the count of disk
// items.
nlohmann::json statusObject(const AppState& state);

// kind, active, remaining, total and the status title.
nlohmann::json sessionObject(const SessionControl& session);

// config.json's own encoding, unknown keys included; {} should it fail.
nlohmann::json configurationObject(const AppConfig& config);

// healthy, sleep_disabled, low_power_mode, error.
nlohmann::json helperObject(const SessionControl& session);

// Why changes are not being kept across a restart while saving the
// configuration fails; null while it saves.
nlohmann::json saveWarningObject(const SessionControl& session);

nlohmann::json powerObject(const std::optional<PowerSnapshot>& power);

// The sample's apps and memory figures; its disk and VM figures stay out.
nlohmann::json memoryObject(const std::optional<SampleSnapshot>& sample);

nlohmann::json sampledAppObject(const SampledApp& app);

nlohmann::json appRuleObject(const RulesState::Row& row);
nlohmann::json appRuleList(const RulesState& rules);

// "ok:" and the stored mode ("ok:eco"), or "invalid" when nothing was
// stored.
std::string ruleOutcomeText(const RuleChangeResult& result);

// One agent session with the rule and the declaration that apply to it; a
// declaration's time left is counted from `now` and never below 0.
nlohmann::json agentSessionObject(const AgentRulesState::SessionRow& row, std::chrono::system_clock::time_point now);
nlohmann::json agentSessionList(const AgentRulesState& agents, std::chrono::system_clock::time_point now);

// scope, value and mode; auto stays "auto".
nlohmann::json agentRuleObject(const AgentRuleMatch& match);

// The short form of a declaration: id, mode, max_concurrent, expires_at
// (saturating, never overflowing) and remaining.
nlohmann::json declarationObject(const AgentIntent& intent, std::chrono::system_clock::time_point now);

// Built from the controller's own latest snapshot: the application's copy
// follows it a turn later and would not show a change the same command made.
nlohmann::json focusStatusObject(const FocusSnapshot& snapshot);

nlohmann::json vaultObject(const VaultEntry& entry);

// The long form of a declaration, for the lease holders and the waiting
// tasks; `remaining` counts from `now` and never goes below 0.
nlohmann::json intentObject(const AgentIntent& intent, WallTime now);

// The entry as stored, with its time also as ISO 8601 text.
nlohmann::json decisionObject(const DecisionEntry& entry);

// vault_eligible only for an app whose check found it eligible; an app not
// checked yet is not.
nlohmann::json focusAppObject(const InstalledApp& app,
                              const std::map<std::string, VaultEligibility>& eligibility);

} // namespace qvn
