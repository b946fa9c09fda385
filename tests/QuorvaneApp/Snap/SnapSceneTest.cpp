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
#include <vector>

namespace qvn {
namespace {

using SnapSceneTest = testing::PlatformFixture;

SnapRequest request(const char* fixture) { return {readSnapFixture(nlohmann::json::parse(fixture)), "", std::nullopt}; }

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
    for (const QWidget* child : scene.root().findChildren<QWidget*>()) {
        if ((panel = dynamic_cast<const LiquidGlassPanel*>(child))) break;
    }
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(kitEnvironment(*panel), (KitEnvironment{true, true, false}));
    // The app's banner comes first, as written.
    std::vector<const BannerView*> banners;
    for (const QWidget* child : scene.root().findChildren<QWidget*>()) {
        if (const auto* banner = dynamic_cast<const BannerView*>(child)) banners.push_back(banner);
    }
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(testing::shownText(banners.front()->textLabel()), QStringLiteral("Status"));
    EXPECT_EQ(banners.front()->tone(), Tone::error);

    const QImage image = scene.render({600, 900});
    EXPECT_EQ(image.size(), QSize(600, 900));
}

// The request waits until the dashboard comes on screen, which takes it.
TEST_F(SnapSceneTest, TheDashboardOpensOnTheRequestedTab) {
    SnapScene scene(request(R"({"snapView": "dashboard", "requestedTab": "Disk"})"));
    EXPECT_EQ(scene.state().dashboard().requestedTab().value(), DashboardTab::disk);
    scene.render({640, 600});
    EXPECT_EQ(scene.state().dashboard().requestedTab().value(), std::nullopt);
    EXPECT_EQ(scene.state().dashboard().visibleTab(), DashboardTab::disk);
    auto* view = dynamic_cast<DashboardView*>(&scene.root());
    ASSERT_NE(view, nullptr);
    const QWidget* disk = view->sidebar().findChild<QWidget*>("Disk");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(view->sidebar().highlightGeometry().top(), disk->geometry().top());
}

std::vector<std::filesystem::path> contents(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

TEST_F(SnapSceneTest, WithoutAFixtureTheViewShowsItsDefaultStateAndLeavesNothingBehind) {
    const auto homeBefore = contents(home());
    const auto configBefore = contents(configDir());
    {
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
    EXPECT_EQ(refusal(request(R"({})")), R"(no view named: give --view or the member "snapView")");
    EXPECT_EQ(refusal(request(R"({"snapView": "kit", "banner": {"text": "x", "tone": "loud"}})")),
              R"("banner.tone" must be "info", "warning" or "error")");
    EXPECT_EQ(refusal(request(R"({"snapView": "kit", "banner": {"text": 3}})")), R"("banner.text" must be a text)");
    EXPECT_EQ(refusal(request(R"({"snapView": "dashboard", "requestedTab": "disk"})")),
              R"("requestedTab" must name a tab, e.g. "Disk")");
}

} // namespace
} // namespace qvn
