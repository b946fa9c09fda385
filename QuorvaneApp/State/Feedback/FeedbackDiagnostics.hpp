#pragma once
// The eleven diagnostics a feedback report may carry: the app's version,
// the system facts and a glance at the application state, all as text,
// read at the moment the report is sent.

#include "QuorvaneApp/State/Feedback/SystemFacts.hpp"
#include "QVNCore/KeepAwake/SessionKind.hpp"
#include "QVNCore/Workload/ThermalLevel.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace qvn {

class AppState;

using FeedbackDiagnostics = std::map<std::string, std::string>;
// Reads the diagnostics when called.
using DiagnosticsReader = std::function<FeedbackDiagnostics()>;

// What the report tells of the application state.
struct AppDiagnostics {
    std::string appVersion;
    SessionKind session = SessionKind::idle;
    bool helperReady = false;
    std::size_t frozenApps = 0;
    ThermalLevel thermal = ThermalLevel::nominal;
    // As the helper last reported it; the system's switch while unknown.
    std::optional<bool> lowPowerMode;
};

FeedbackDiagnostics feedbackDiagnostics(const AppDiagnostics& app, const SystemFacts& system);

AppDiagnostics appDiagnostics(const AppState& state);

} // namespace qvn
