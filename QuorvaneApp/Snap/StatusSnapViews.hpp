#pragma once
// The Status tab, the decision-log sheet and the Sleep blockers tab for the
// snapshot tool.
//
// View "decision-log", its view state:
//   decisions  array   entries in the shape of decisions.jsonl's lines,
//                      oldest first, written into the scene's decision log
//                      before the sheet reads it
// View "status", its view state (the rest are the parts' fields):
//   coreLoad       object  the core-load model's sample: {"fractions":
//                          [0…1], "perfLevels": [0 | 1 | …]}
//   displayAsleep  Boolean whether the main display sleeps; false when
//                          missing
// View "blockers", its view state (the list is the part fields
// "assertions" and "assertionsUpdated"):
//   actions    object  pid → "stop", "quit" or "system", standing in for
//                      what the app would work out about a real holder;
//                      "system" for a pid not named

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

std::map<std::string, FixtureKind> decisionLogSnapKeys();
QWidget* makeDecisionLogSnap(AppState& state, const nlohmann::json& viewState);

std::map<std::string, FixtureKind> statusSnapKeys();
QWidget* makeStatusSnap(AppState& state, const nlohmann::json& viewState);

std::map<std::string, FixtureKind> blockersSnapKeys();
QWidget* makeBlockersSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
