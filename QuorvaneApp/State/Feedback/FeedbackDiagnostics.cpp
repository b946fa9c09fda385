/*
 * Gathers the report's diagnostics in two steps: appDiagnostics takes plain values out of the live
 * state, and feedbackDiagnostics joins them with the system facts as text, so the second step
 * needs no AppState.
 */
#include "QuorvaneApp/State/Feedback/FeedbackDiagnostics.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QVNCore/Support/Text.hpp"

namespace qvn {

FeedbackDiagnostics feedbackDiagnostics(const AppDiagnostics& app, const SystemFacts& system) {
    // A helper's report of false still counts; the system's switch is asked only while the
    // optional is empty.
    const bool lowPower = app.lowPowerMode ? *app.lowPowerMode : system.lowPowerModeEnabled();
    return {
        {"appVersion", app.appVersion},
        {"macOS", system.systemVersionText()},
        {"chip", system.chipName()},
        {"locale", system.localeIdentifier()},
        {"language", system.languageCode()},
        {"session", std::string(toString(app.session))},
        {"helper", app.helperReady ? "connected" : "unavailable"},
        {"frozenApps", decimalText(static_cast<std::int64_t>(app.frozenApps))},
        {"thermal", std::string(toString(app.thermal))},
        {"cores", decimalText(system.activeProcessorCount())},
        {"lowPowerMode", lowPower ? "on" : "off"},
    };
}

AppDiagnostics appDiagnostics(const AppState& state) {
    const SessionControl& session = state.session();
    // These values are matched by position, so their order must follow the fields of
    // AppDiagnostics.
    return {state.context().appVersionString(),
            session.snapshot().value().kind,
            session.helperReady(),
            state.workload().frozenNames().value().size(),
            state.backpack().thermalLevel().value(),
            session.lowPowerMode().value()};
}

} // namespace qvn
