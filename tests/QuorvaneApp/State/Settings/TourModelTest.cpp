// The tour's model over a real SessionControl in a temporary configuration
// folder: its pages, dots and buttons, and marking the tour seen.

#include "QuorvaneApp/State/Settings/TourModel.hpp"

#include "../AppStateFixture.hpp"
#include "QVNCore/Support/FileReading.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

class TourModelTest : public testing::AppStateFixture {
protected:
    // Builds the session and the model on first use, so writeConfig has to be called before it.
    // The callbacks record the two effects of leaving: the flag lowered and the dismissal counted.
    TourModel& model() {
        if (!model_) model_.emplace(makeSession(), [this] { tourVisible = false; }, [this] { ++dismissals; });
        return *model_;
    }

    bool tourVisible = true;
    int dismissals = 0;
    std::optional<TourModel> model_;
};

TEST_F(TourModelTest, EachPageShowsOneWideDotAndItsButtons) {
    struct Case {
        std::string title;
        bool back;
        std::string primary;
    };
    const std::vector<Case> cases{
        {"Status", false, "Continue"},
        {"Workload", true, "Continue"},
        {"Feedback", true, "Start exploring"},
    };
    // One model is walked through the pages, so the rows must stay in page order.
    for (std::size_t page = 0; page < cases.size(); ++page) {
        const std::vector<bool> dots = model().steps().dots();
        // Exactly one dot is set, and the next check finds it at the page's own index. There, at()
        // throws if there are fewer dots than pages.
        EXPECT_EQ(std::count(dots.begin(), dots.end(), true), 1) << page;
        EXPECT_TRUE(dots.at(page));
        EXPECT_EQ(model().page().title, uiKey(cases[page].title));
        EXPECT_EQ(model().steps().showsBack(), cases[page].back);
        EXPECT_EQ(model().primaryTitle(), uiKey(cases[page].primary));
        // Stops short of the last page, where advancing would mark the tour seen and dismiss it.
        if (page + 1 < cases.size()) model().advance();
    }
    model().back();
    EXPECT_EQ(model().page().title, uiKey("Workload"));
    EXPECT_EQ(dismissals, 0);
}

TEST_F(TourModelTest, TheLastPageMarksTheTourSeenThenDismisses) {
    writeConfig({{"tourSeenVersion", "2.1"}});
    model().advance();
    model().advance();
    // The third advance leaves the last page, which is what finishes the tour.
    model().advance();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(savedConfig()["tourSeenVersion"], "3.0");
    EXPECT_EQ(session().config().value().tourSeenVersion, "3.0");
    EXPECT_FALSE(tourVisible);
}

TEST_F(TourModelTest, LeavingWhenTheTourWasSeenSavesNothingAndOnlyClearsTheFlag) {
    writeConfig({{"tourSeenVersion", "3.0"}, {"setupCompleted", true}});
    const std::string before = readWholeFile(configDir() / "config.json");
    int published = 0;
    // This call makes the session, so it has to come before the subscription that uses session().
    TourModel& tour = model();
    const Subscription counting = session().config().subscribe([&](const AppConfig&) { ++published; });
    // The stored version is already the current one, so marking it has nothing to change.
    // Finishing afterwards takes the same path and still has to lower the flag.
    tour.markSeen();
    tour.finish();
    // Comparing the whole text, not one key, also catches a rewrite that merely changes the
    // layout.
    EXPECT_EQ(readWholeFile(configDir() / "config.json"), before);
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(tourVisible);
}

} // namespace
} // namespace qvn
