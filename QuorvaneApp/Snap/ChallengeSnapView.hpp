#pragma once
// The challenge card for the snapshot tool, sized as its panel shows it.
//
// View "challenge", its view state (every key optional):
//   kind         text     "math", "wait" or "type"; math when absent
//   appName      text     the app's name; "Chat" when absent
//   submitLabel  text     "Open" or "Restore"; "Open" when absent
//   problems     array    math problems as texts such as "12 + 30", "7 × 9"
//   waitSeconds  number   the wait's length; 60 when absent
//   elapsed      number   seconds since the wait began; 0 when absent
//   answers      array    texts typed into the answer fields, in order
//   typed        text     the text typed under the passage
//   error        Boolean  submit pressed once, so a failed check shows
//   icon         Boolean  a sample app icon instead of the placeholder

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

std::map<std::string, FixtureKind> challengeSnapKeys();
QWidget* makeChallengeSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
