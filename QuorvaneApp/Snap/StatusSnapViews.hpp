#pragma once
// The decision-log sheet and the Sleep blockers tab for the snapshot tool.
//
// View "decision-log", its view state:
//   decisions  array   entries in the shape of decisions.jsonl's lines,
//                      oldest first, written into the scene's decision log
//                      before the sheet reads it
// View "blockers", its view state (the list is the part fields
// "assertions" and "assertionsUpdated"):
//   actions    object  pid → "stop", "quit" or "system", standing in for
//                      what the app would work out about a real holder;
//                      "system" for a pid not named

#include "QuorvaneApp/State/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

std::map<std::string, FixtureKind> decisionLogSnapKeys();
QWidget* makeDecisionLogSnap(AppState& state, const nlohmann::json& viewState);

std::map<std::string, FixtureKind> blockersSnapKeys();
QWidget* makeBlockersSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
