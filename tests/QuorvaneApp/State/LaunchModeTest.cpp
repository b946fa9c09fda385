/*
 * Checks how environment variables become a LaunchMode, and how that mode and the configuration
 * decide which sheets and which dashboard appear. The variables come from a map through a lookup
 * function, so the cases leave the process environment alone. Small builders make the
 * configurations and expected sheets for the tables.
 */
#include "QuorvaneApp/State/LaunchMode.hpp"

#include "QVNCore/KeepAwake/MacStatus.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qvn {
namespace {

// The lookup holds its own copy of the map. It returns nullopt for an absent name but an empty
// string for a variable set to nothing, a difference the QVN_SKIP_SETUP case depends on.
LaunchMode modeOf(std::map<std::string, std::string> variables) {
    return LaunchMode::from([variables](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    });
}

AppConfig configWith(bool setupCompleted, std::string tourSeenVersion) {
    AppConfig config;
    config.setupCompleted = setupCompleted;
    config.tourSeenVersion = std::move(tourSeenVersion);
    return config;
}

TEST(LaunchMode, VariablesCountWhenPresentAndTheSheetMatchesExactly) {
    struct Case {
        std::map<std::string, std::string> variables;
        LaunchMode mode;
    };
    // The switches go by presence, so "" and "0" both turn them on. QVN_SMOKE_SHEET goes by its
    // exact value: "Tour" and "feedback " with a trailing space give the default mode.
    const std::vector<Case> cases{
        {{}, {}},
        {{{"QVN_SKIP_SETUP", ""}}, {.skipSetup = true}},
        {{{"QVN_SMOKE_DASHBOARD", "0"}, {"QVN_INSTALL_HELPER", "1"}}, {.smokeDashboard = true, .installHelper = true}},
        {{{"QVN_SMOKE_SHEET", "tour"}}, {.smokeTour = true}},
        {{{"QVN_SMOKE_SHEET", "feedback"}}, {.smokeFeedback = true}},
        {{{"QVN_SMOKE_SHEET", "Tour"}}, {}},
        {{{"QVN_SMOKE_SHEET", "feedback "}}, {}},
        {{{"QVN_SMOKE_SHEET", "backpack"}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modeOf(c.variables), c.mode) << ::testing::PrintToString(c.variables);
    }
}

// setupVisible has three meanings: true puts the setup sheet up, false takes it down and nullopt
// leaves it as it is.
LaunchSheets sheets(std::optional<bool> setupVisible, bool raiseTour = false, bool raiseFeedback = false) {
    LaunchSheets sheets;
    sheets.setupVisible = setupVisible;
    sheets.raiseTour = raiseTour;
    sheets.raiseFeedback = raiseFeedback;
    return sheets;
}

TEST(LaunchMode, SheetsRaisedAtLaunch) {
    // Taken from Onboarding so that the toured rows keep holding when the version moves on; the
    // "2.0" rows need a version that differs from it.
    const std::string current(Onboarding::currentTourVersion);
    struct Case {
        LaunchMode mode;
        AppConfig config;
        LaunchSheets sheets;
    };
    const std::vector<Case> cases{
        // Set up and toured: the setup sheet goes down, the tour stays as it is.
        {{}, configWith(true, current), sheets(false)},
        {{}, configWith(true, "2.0"), sheets(false, true)},
        // The tour waits for a completed setup.
        {{}, configWith(false, ""), sheets(true)},
        // Skipping leaves both sheets alone; the smoke sheet still raises.
        {{.skipSetup = true}, configWith(false, ""), sheets(std::nullopt)},
        {{.smokeDashboard = true}, configWith(true, "2.0"), sheets(std::nullopt)},
        {{.skipSetup = true, .smokeTour = true}, configWith(false, ""), sheets(std::nullopt, true)},
        {{.smokeFeedback = true}, configWith(true, current), sheets(false, false, true)},
    };
    // The rows carry no label, so a failure names its index, counted from 0.
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(launchSheets(cases[index].mode, cases[index].config), cases[index].sheets) << "case " << index;
    }
}

TEST(LaunchMode, DashboardAtTheEndOfLaunch) {
    EXPECT_EQ(launchDashboard({}), LaunchDashboard::activated);
    EXPECT_EQ(launchDashboard({.installHelper = true}), LaunchDashboard::none);
    EXPECT_EQ(launchDashboard({.smokeDashboard = true}), LaunchDashboard::smoke);
    // With both set, smoke wins over the none that installHelper gives by itself.
    EXPECT_EQ(launchDashboard({.smokeDashboard = true, .installHelper = true}), LaunchDashboard::smoke);
}

} // namespace
} // namespace qvn
