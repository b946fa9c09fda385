/*
 * Checks the tabs' display names and order, and how the smoke variable picks the first tab.
 */
#include "QuorvaneApp/State/DashboardTab.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace qvn {
namespace {

EnvironmentLookup smokeTab(std::optional<std::string> value) {
    // Answers to this one name, so a lookup under any other name would get the default tab and
    // fail the cases.
    return [value](const std::string& name) -> std::optional<std::string> {
        if (name == "QVN_SMOKE_TAB") return value;
        return std::nullopt;
    };
}

TEST(DashboardTab, DisplayNamesAreTheRawValuesInSidebarOrder) {
    std::string names;
    for (const DashboardTab tab : allCases<DashboardTab>()) names += std::string(toString(tab)) + "|";
    EXPECT_EQ(names, "Status|Timer|Workload|Focus|Disk|Sleep blockers|Settings|");
}

TEST(DashboardTab, InitialTabMatchesTheSmokeVariableExactly) {
    // Unset and empty are separate keys. Wrong case, a leading space or part of a name falls back
    // to status, while two names that are not display names still lead to workload.
    const std::map<std::optional<std::string>, DashboardTab> cases{
        {std::nullopt, DashboardTab::status},
        {"Sleep blockers", DashboardTab::blockers},
        {"Settings", DashboardTab::settings},
        {"sleep blockers", DashboardTab::status},
        {"blockers", DashboardTab::status},
        {"Sleep", DashboardTab::status},
        {" Disk", DashboardTab::status},
        {"", DashboardTab::status},
        {"Memory & Heat", DashboardTab::workload},
        {"Core", DashboardTab::workload},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(initialTab(smokeTab(value)), expected) << value.value_or("(unset)");
    }
}

} // namespace
} // namespace qvn
