#pragma once
// The snapshot views of the Disk tab and the feedback sheet, with their
// view keys:
//   disk      "confirming": the id of the row that shows "Confirm"
//   feedback  "feedbackForm": {"category", "message", "email",
//             "includeDiagnostics", "sending", "failure": {"kind": "queued" |
//             "rejected" | "notSaved", "text"}, "success": {"issueURL"}};
//             sending, failure and success need a message to send

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <map>
#include <string>

class QWidget;

namespace qvn {

class AppState;

std::map<std::string, FixtureKind> diskSnapKeys();
QWidget* makeDiskSnap(AppState& state, const nlohmann::json& viewState);

std::map<std::string, FixtureKind> feedbackSnapKeys();
QWidget* makeFeedbackSnap(AppState& state, const nlohmann::json& viewState);

} // namespace qvn
