/*
 * Opens the setup and tour sheets at the step a fixture names. Both make functions build their
 * view on the scene's session and dashboard and pass it to atStep, which checks the number and
 * clicks the sheet's primary button that many times.
 */
#include "QuorvaneApp/Snap/SettingsSnapViews.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Settings/SetupView.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"
#include "QuorvaneApp/Views/Settings/WhatsNewView.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

// Presses the primary button up to the step asked for; it never finishes,
// as the sheet would on its last step.
template <class View>
QWidget* atStep(View* view, const nlohmann::json& viewState, const std::string& key) {
    const std::string member = "view." + key;
    const nlohmann::json step = viewState.value(key, nlohmann::json(0));
    // A fraction such as 1.5 is a number too, so the declared kind alone would not rule it out.
    if (!step.is_number_integer() || step.get<int>() < 0 || step.get<int>() > 2) {
        // The view arrives as a bare pointer that nobody else owns yet, so it is freed before the
        // throw.
        delete view;
        throw FixtureError("\"" + member + "\" must be a whole number from 0 to 2");
    }
    // Step 0 clicks nothing; step 2 clicks twice.
    for (int i = 0; i < step.get<int>(); ++i) view->sheet().primary().click();
    return view;
}

} // namespace

std::map<std::string, FixtureKind> setupSnapKeys() { return {{"setupStep", FixtureKind::number}}; }

QWidget* makeSetupSnap(AppState& state, const nlohmann::json& viewState) {
    return atStep(new SetupView(state.session(), state.dashboard(), {}), viewState, "setupStep");
}

std::map<std::string, FixtureKind> tourSnapKeys() { return {{"tourStep", FixtureKind::number}}; }

QWidget* makeTourSnap(AppState& state, const nlohmann::json& viewState) {
    return atStep(new WhatsNewView(state.session(), state.dashboard(), {}), viewState, "tourStep");
}

} // namespace qvn
