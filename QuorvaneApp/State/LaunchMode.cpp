/*
 * Turns environment variables into launch flags, then flags and configuration into the sheets to
 * raise and the dashboard to show. `from` comes first, and its result feeds the other two
 * functions.
 */
#include "QuorvaneApp/State/LaunchMode.hpp"

#include "QVNCore/KeepAwake/MacStatus.hpp"

namespace qvn {

LaunchMode LaunchMode::from(const EnvironmentLookup& variables) {
    const auto present = [&](const char* name) { return variables(name).has_value(); };
    const std::optional<std::string> sheet = variables("QVN_SMOKE_SHEET");
    LaunchMode mode;
    mode.smokeDashboard = present("QVN_SMOKE_DASHBOARD");
    mode.skipSetup = present("QVN_SKIP_SETUP");
    mode.installHelper = present("QVN_INSTALL_HELPER");
    // An unset variable equals neither text, so both flags stay false.
    mode.smokeFeedback = sheet == "feedback";
    mode.smokeTour = sheet == "tour";
    return mode;
}

LaunchSheets launchSheets(const LaunchMode& mode, const AppConfig& config) {
    LaunchSheets sheets;
    if (!mode.smokeDashboard && !mode.skipSetup) {
        sheets.setupVisible = !config.setupCompleted;
        sheets.raiseTour = Onboarding::shouldShowTour(config.setupCompleted, config.tourSeenVersion);
    }
    // This stands outside the branch above so that the tour can be raised even when the setup
    // decision is skipped.
    sheets.raiseTour = sheets.raiseTour || mode.smokeTour;
    sheets.raiseFeedback = mode.smokeFeedback;
    return sheets;
}

LaunchDashboard launchDashboard(const LaunchMode& mode) {
    // Smoke is tested first, so it wins when the install flag is set too.
    if (mode.smokeDashboard) return LaunchDashboard::smoke;
    if (mode.installHelper) return LaunchDashboard::none;
    return LaunchDashboard::activated;
}

} // namespace qvn
