// The dashboard content's tab against the dashboard part (and those under
// it) on the manual executor: requests made through the dashboard part, taken on screen or
// at the nonce's next delivery, and every report the content makes.

#include "AppStateFixture.hpp"

#include "QuorvaneApp/State/DashboardNavigation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qvn {
namespace {

// Holds the navigation under test together with the list of tabs it reported. Tests queue work
// through the dashboard part and call finishAll() to have it delivered.
class DashboardNavigationTest : public testing::AppStateFixture {
protected:
    void SetUp() override {
        AppStateFixture::SetUp();
        makeParts();
    }

    // Builds the navigation at the moment of the call, so a test can place a request before or
    // after the content exists. A second call replaces the first navigation.
    DashboardNavigation& navigation(DashboardTab first = DashboardTab::status) {
        navigation_.emplace(executor, dashboard(), first, [this](DashboardTab tab) { reports.push_back(tab); });
        return *navigation_;
    }
    DashboardActivity& dashboard() { return parts().dashboard(); }

    std::vector<DashboardTab> reports;

private:
    // Declared after `reports`, so it is destroyed before the list its callback writes to.
    std::optional<DashboardNavigation> navigation_;
};

TEST_F(DashboardNavigationTest, ARequestForTheShownTabIsClearedAndReportsNothing) {
    DashboardNavigation& content = navigation(DashboardTab::timer);
    content.contentShown();
    finishAll();
    // Even though the tab does not change, the request has to be used up, or it would still be
    // waiting at a later delivery. The single report comes from contentShown().
    dashboard().requestTab(DashboardTab::timer);
    finishAll();
    EXPECT_EQ(dashboard().requestedTab().value(), std::nullopt);
    EXPECT_EQ(content.tab().value(), DashboardTab::timer);
    EXPECT_EQ(reports, std::vector<DashboardTab>{DashboardTab::timer});
}

TEST_F(DashboardNavigationTest, ANonceWithoutARequestChangesNothing) {
    DashboardNavigation& content = navigation();
    content.contentShown();
    // The nonce rises without a request: the request was taken elsewhere.
    dashboard().requestTab(DashboardTab::disk);
    // Taken before finishAll(), so the delivery already under way finds no request and the tab
    // stays on status.
    EXPECT_EQ(dashboard().takeRequestedTab(), DashboardTab::disk);
    finishAll();
    EXPECT_EQ(content.tab().value(), DashboardTab::status);
    EXPECT_EQ(reports, std::vector<DashboardTab>{DashboardTab::status});
}

TEST_F(DashboardNavigationTest, TwoQuickRequestsEndOnTheLast) {
    DashboardNavigation& content = navigation();
    content.contentShown();
    finishAll();
    // Both requests are made before the executor runs, so the second replaces the first. Focus is
    // neither shown nor reported.
    dashboard().requestTab(DashboardTab::focus);
    dashboard().requestTab(DashboardTab::disk);
    finishAll();
    EXPECT_EQ(content.tab().value(), DashboardTab::disk);
    EXPECT_EQ(dashboard().requestedTab().value(), std::nullopt);
    EXPECT_EQ(reports, (std::vector<DashboardTab>{DashboardTab::status, DashboardTab::disk}));
}

TEST_F(DashboardNavigationTest, ARequestMadeBeforeTheContentIsTakenWhenItShows) {
    // The request waits in the dashboard part while there is no content. contentShown() takes it
    // before reporting, so the first report is blockers and not the initial status tab.
    dashboard().requestTab(DashboardTab::blockers);
    DashboardNavigation& content = navigation();
    finishAll();
    EXPECT_TRUE(reports.empty()) << "nothing is reported before the content shows";
    content.contentShown();
    finishAll();
    EXPECT_EQ(content.tab().value(), DashboardTab::blockers);
    EXPECT_EQ(dashboard().requestedTab().value(), std::nullopt);
    EXPECT_EQ(reports, std::vector<DashboardTab>{DashboardTab::blockers});
}

TEST_F(DashboardNavigationTest, SelectionReportsEachChangeAndReopeningReportsAgain) {
    DashboardNavigation& content = navigation();
    content.contentShown();
    content.select(DashboardTab::workload);
    // Selecting the shown tab again adds no report, whereas the second contentShown() below
    // reports settings once more although the tab is the same.
    content.select(DashboardTab::workload);
    content.select(DashboardTab::settings);
    content.contentShown();
    finishAll();
    EXPECT_EQ(reports, (std::vector<DashboardTab>{DashboardTab::status, DashboardTab::workload, DashboardTab::settings,
                                                  DashboardTab::settings}));
}

TEST_F(DashboardNavigationTest, TheDashboardPartsNavigationOpensOnTheSmokeTab) {
    // std::pair deduces const char* for both names; as arrays their different lengths would give
    // the list two element types.
    for (const auto& [value, expected] : {std::pair{"Sleep blockers", DashboardTab::blockers},
                                          std::pair{"Core", DashboardTab::workload}}) {
        variables["QVN_SMOKE_TAB"] = value;
        // The parts are made again for each value, after the variable is set, because the first
        // tab is chosen when the navigation is made.
        makeParts();
        EXPECT_EQ(dashboard().navigation().tab().value(), expected) << value;
        dashboard().setDashboardVisible(true);
        // The dashboard part learns the visible tab from the content's report, so this comes
        // before the check of visibleTab().
        dashboard().navigation().contentShown();
        EXPECT_EQ(dashboard().visibleTab(), expected) << value;
    }
}

} // namespace
} // namespace qvn
