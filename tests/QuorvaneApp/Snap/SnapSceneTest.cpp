// Views built in-process through the snapshot tool's own fixture loader.

#include "QuorvaneApp/Snap/SnapScene.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardSidebar.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidGlassPanel.hpp"
#include "ShownText.hpp"
#include "support/PlatformFixture.hpp"

#include <nlohmann/json.hpp>

#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace qvn {
namespace {

using SnapSceneTest = testing::PlatformFixture;

// The view's name from outside the fixture is left empty, so the scene has to take it from the
// member "snapView". A fixture that reading itself refuses throws from here, before any scene
// exists.
SnapRequest request(const char* fixture) { return {readSnapFixture(nlohmann::json::parse(fixture)), "", std::nullopt}; }

// Building the scene is what is tried. The request is an argument, made before the try block is
// entered, so a FixtureError from reading the fixture would escape and fail the test; a text
// returned here comes from the SnapScene constructor.
std::string refusal(const SnapRequest& snap) {
    try {
        SnapScene scene(snap);
    } catch (const FixtureError& error) {
        return error.what();
    }
    return "accepted";
}

TEST_F(SnapSceneTest, TheFixtureSetsThePartsAndTheRootsEnvironment) {
    SnapScene scene(request(R"({"snapView": "kit", "now": "2026-12-14T05:52:54Z", "lowMotion": true,
        "reduceTransparency": true, "banner": {"text": "Status", "tone": "error"}})"));
    EXPECT_EQ(scene.state().context().banner().value()->text, "Status");
    EXPECT_EQ(scene.state().context().accessibilityDisplay(), (platform::AccessibilityDisplay{false, true}));
    // Our widgets have no meta-object, so findChild cannot tell them apart.
    const LiquidGlassPanel* panel = nullptr;
    // The cast's result is assigned in the condition: the loop stops at the first panel, and when
    // no child is one, the last failed cast leaves the pointer null for the assertion below.
    for (const QWidget* child : scene.root().findChildren<QWidget*>()) {
        if ((panel = dynamic_cast<const LiquidGlassPanel*>(child))) break;
    }
    ASSERT_NE(panel, nullptr);
    // The environment is asked of a panel inside the tree, not of the root, so this also covers
    // that the fixture's values reach the root's descendants.
    EXPECT_EQ(kitEnvironment(*panel), (KitEnvironment{true, true, false}));
    // The app's banner comes first, as written.
    std::vector<const BannerView*> banners;
    for (const QWidget* child : scene.root().findChildren<QWidget*>()) {
        if (const auto* banner = dynamic_cast<const BannerView*>(child)) banners.push_back(banner);
    }
    // Calling front() on an empty vector is undefined, so the test has to stop here if no banner
    // was found.
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(testing::shownText(banners.front()->textLabel()), QStringLiteral("Status"));
    EXPECT_EQ(banners.front()->tone(), Tone::error);

    // This view takes the size asked for, unlike the sheets further down, which keep their own.
    const QImage image = scene.render({600, 900});
    EXPECT_EQ(image.size(), QSize(600, 900));
}

// The request waits until the dashboard comes on screen, which takes it.
TEST_F(SnapSceneTest, TheDashboardOpensOnTheRequestedTab) {
    SnapScene scene(request(R"({"snapView": "dashboard", "requestedTab": "Disk"})"));
    EXPECT_EQ(scene.state().dashboard().requestedTab().value(), DashboardTab::disk);
    // Building the scene has only stored the request, as the check above shows; drawing is the
    // step after which it is gone and the tab is visible. Checking the visible tab before this
    // call would be too early.
    scene.render({640, 600});
    EXPECT_EQ(scene.state().dashboard().requestedTab().value(), std::nullopt);
    EXPECT_EQ(scene.state().dashboard().visibleTab(), DashboardTab::disk);
    auto* view = dynamic_cast<DashboardView*>(&scene.root());
    ASSERT_NE(view, nullptr);
    // The tab's row is found by its object name. Asking for a plain QWidget is enough, so this
    // works without a meta-object of the row's own class.
    const QWidget* disk = view->sidebar().findChild<QWidget*>("Disk");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(view->sidebar().highlightGeometry().top(), disk->geometry().top());
}

// Each sheet at 640 × 600 comes out at its own size, and the tour's second
// page, stepped to by the fixture, has faded in: its band is drawn, not
// left as the bare background.
TEST_F(SnapSceneTest, SheetsAreDrawnAtRestAtTheirOwnSize) {
    struct Case {
        const char* fixture;
        QSize size;
    };
    // The sizes lie on both sides of the 640 × 600 asked for: setup is larger both ways, the tour
    // smaller both ways. The request therefore neither crops a sheet nor stretches it.
    for (const Case& c : {Case{R"({"snapView": "setup", "view": {"setupStep": 2}})", {720, 620}},
                          Case{R"({"snapView": "tour", "view": {"tourStep": 1}})", {560, 480}},
                          Case{R"({"snapView": "feedback"})", {460, 540}}}) {
        SnapScene scene(request(c.fixture));
        const QImage image = scene.render({640, 600});
        EXPECT_EQ(image.size(), c.size) << c.fixture;
    }

    SnapScene tour(request(R"({"snapView": "tour", "view": {"tourStep": 1}})"));
    const QImage image = tour.render({640, 600});
    const auto* title = tour.root().findChild<QLabel*>("pageTitle");
    ASSERT_NE(title, nullptr);
    // Steps count from zero, so tourStep 1 is the second page; the title proves that the right
    // page is sampled below.
    EXPECT_EQ(title->text(), "Workload");
    std::set<QRgb> colours;
    const QWidget* band = title->parentWidget();
    // The band's place is mapped to the root's coordinates, because the picture shows the root and
    // its pixels are read by those coordinates.
    const QRect page(band->mapTo(&tour.root(), QPoint()), band->size());
    // QRect's bottom() and right() are the last row and column inside it, hence <=. Steps of two
    // read about a quarter of the pixels, enough to tell a drawn band from a bare one.
    for (int y = page.top(); y <= page.bottom(); y += 2) {
        for (int x = page.left(); x <= page.right(); x += 2) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 20u);
}

// Lists paths, subfolders included, so comparing two lists shows entries that appeared or
// vanished.
std::vector<std::filesystem::path> contents(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

TEST_F(SnapSceneTest, WithoutAFixtureTheViewShowsItsDefaultStateAndLeavesNothingBehind) {
    const auto homeBefore = contents(home());
    const auto configBefore = contents(configDir());
    {
        // The inner block destroys the scene before the folders are listed again, so whatever its
        // destruction might write is caught as well.
        SnapScene scene({SnapFixture{}, "kit", std::nullopt});
        EXPECT_FALSE(scene.state().context().banner().value());
        EXPECT_EQ(kitEnvironment(scene.root()), KitEnvironment{});
        scene.render({400, 400});
    }
    EXPECT_EQ(contents(home()), homeBefore);
    EXPECT_EQ(contents(configDir()), configBefore);
}

TEST_F(SnapSceneTest, BadViewsAndMembersGiveNoScene) {
    EXPECT_EQ(refusal(request(R"({"snapView": "kit", "view": {"tooManyCats": true}})")),
              R"(unknown member "view.tooManyCats")");
    EXPECT_EQ(refusal(request(R"({"snapView": "nothing"})")), R"(unknown view "nothing")");
    // Neither source names a view here: the fixture is empty and so is the name that request()
    // passes beside it.
    EXPECT_EQ(refusal(request(R"({})")), R"(no view named: give --view or the member "snapView")");
    EXPECT_EQ(refusal(request(R"({"snapView": "kit", "banner": {"text": "x", "tone": "loud"}})")),
              R"("banner.tone" must be "info", "warning" or "error")");
    EXPECT_EQ(refusal(request(R"({"snapView": "kit", "banner": {"text": 3}})")), R"("banner.text" must be a text)");
    // Tab names are matched by case: "Disk" opens the tab in the test above, while "disk" is
    // refused.
    EXPECT_EQ(refusal(request(R"({"snapView": "dashboard", "requestedTab": "disk"})")),
              R"("requestedTab" must name a tab, e.g. "Disk")");
}

} // namespace
} // namespace qvn
