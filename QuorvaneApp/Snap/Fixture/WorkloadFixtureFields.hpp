#pragma once
// The Workload tab's published fields as a fixture gives them, in the
// records' own member names (lenient: a missing member takes its default).
//
//   memory           {"apps": [{"name", "bundleId", "kind", "memMB",
//                    "memPercent", "cpu", "processCount", "pids", "frozen",
//                    "partial", "core", "origins": [{"name", "kind",
//                    "chain", "count", "pids"}]}], "cpuExact",
//                    "system": {"totalRAMMB", "pressureFreePct",
//                    "swap": {"usedMB", "totalMB"},
//                    "disk": {"totalGB", "freeGB", "usedPct"}}}
//   rulesState       {"rules": [{"bundleId", "name", "mode", "addedAt"}]}
//   agentRulesState  {"sessions": [{"session": {"id", "rootPid", "harness",
//                    "projectPath", "projectName", "sourceName",
//                    "sourceBundleId", "pids", "cpu", "memoryMB"},
//                    "match": {"target", "value", "mode"},
//                    "declaration": an agent intent}], "rules": [agent rule]}
//   runningApps      [{"bundleId", "name", "pid", "bundlePath"}]
//   frozenNames      [text]

#include "QVNCore/Agents/AgentRulesState.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <string>
#include <vector>

namespace qvn {

// Each throws a FixtureError naming the member that is wrong.
SampleSnapshot sampleFromFixture(const nlohmann::json& value);
RulesState rulesStateFromFixture(const nlohmann::json& value);
AgentRulesState agentRulesStateFromFixture(const nlohmann::json& value);
std::vector<RunningApp> runningAppsFromFixture(const nlohmann::json& value);
std::vector<std::string> frozenNamesFromFixture(const nlohmann::json& value);

} // namespace qvn
