#pragma once
// The Workload tab for the snapshot tool.
//
// View "workload", its view state:
//   sort         text    "ram", "cpu" or "eco"; "ram" when absent
//   query        text    the search field's text
//   agentScopes  object  session id → {"target": "session" | "project" |
//                        "harness", "value": text}, the scopes picked

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

std::map<std::string, FixtureKind> workloadSnapKeys();
QWidget* makeWorkloadSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
