// The bundle on a real X server (the X11 suite runs under xvfb-run with
// QT_QPA_PLATFORM=xcb): QVN_SMOKE_TAB opens the dashboard on Sleep
// blockers, and ui.open on the control socket moves the sidebar's highlight
// to Disk, the row right above. The first grab is kept as
// build/test-output/dashboard.png, the one after the request as
// dashboard-disk.png.

#include "ScreenGrab.hpp"
#include "support/ChildGroup.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/LaunchedApp.hpp"
#include "support/PlatformFixture.hpp"

#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace qvn {
namespace {

// Below the title band, a column of the sidebar inside the highlight's
// rounded ends and left of everything the rows, brand and footer draw.
constexpr int kTitleBand = 28;
constexpr int kHighlightColumn = 12;

struct HighlightRun {
    int top = 0;
    int height = 0;
    bool operator==(const HighlightRun&) const = default;
};

// The highlight in a grab: the one stretch of the column that differs from
// the plain background at the dashboard's left edge on the same line.
std::optional<HighlightRun> highlightRun(const QImage& image) {
    const QRect dashboard = testing::drawnBelowStrip(image);
    if (dashboard.size() != testing::kDashboardSize) return std::nullopt;
    std::optional<HighlightRun> run;
    for (int y = dashboard.top() + kTitleBand; y <= dashboard.bottom(); ++y) {
        const bool drawn = image.pixel(dashboard.left() + kHighlightColumn, y) != image.pixel(dashboard.left() + 2, y);
        if (!drawn) continue;
        if (run && run->top + run->height != y) return std::nullopt;  // two stretches: not settled
        if (!run) run = HighlightRun{y, 0};
        ++run->height;
    }
    return run;
}

class DashboardTabRequestX11 : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    }

    std::optional<nlohmann::json> send(const std::string& command, const nlohmann::json& args) const {
        const nlohmann::json request{{"id", command}, {"command", command}, {"args", args}};
        const auto reply = testing::controlExchange((configDir() / "control.sock").string(), request.dump() + "\n", false);
        if (!reply || reply->empty()) return std::nullopt;
        return nlohmann::json::parse(*reply);
    }

    // The highlight once it rests: two grabs in a row agree and `holds`.
    std::optional<HighlightRun> restingHighlight(const std::string& fileName, const std::function<bool(const HighlightRun&)>& holds) {
        std::optional<HighlightRun> previous;
        std::optional<HighlightRun> current;
        testing::grabUntil(fileName, [&](const QImage& image) {
            previous = std::exchange(current, highlightRun(image));
            return current && current == previous && holds(*current);
        });
        return current;
    }
};

TEST_F(DashboardTabRequestX11, SmokeTabOpensSleepBlockersAndUiOpenMovesTheHighlightToDisk) {
    testing::LaunchedApp app(*this, {{"QVN_SKIP_SETUP", "1"},
                                     {"QVN_SMOKE_DASHBOARD", "1"},
                                     {"QVN_SMOKE_TAB", "Sleep blockers"}});
    const std::optional<HighlightRun> blockers = restingHighlight("dashboard.png", [](const HighlightRun&) { return true; });
    ASSERT_TRUE(blockers) << "no dashboard with one highlight in dashboard.png";
    EXPECT_GT(blockers->height, 20);

    ASSERT_TRUE(testing::waitUntil([&] { return send("status", nlohmann::json::object()).has_value(); }))
        << "the app never answered on its control socket";
    const std::optional<nlohmann::json> opened = send("ui.open", {{"tab", "disk"}});
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)["result"], (nlohmann::json{{"tab", "Disk"}})) << opened->dump();

    const std::optional<HighlightRun> disk =
        restingHighlight("dashboard-disk.png", [&](const HighlightRun& run) { return run.top != blockers->top; });
    ASSERT_TRUE(disk && disk->top != blockers->top) << "the highlight stayed on Sleep blockers";
    // Disk is the row right above Sleep blockers: the highlight rests above
    // its old place, less than a row's height away.
    EXPECT_EQ(disk->height, blockers->height);
    const int gap = blockers->top - (disk->top + disk->height);
    EXPECT_GT(gap, 0);
    EXPECT_LT(gap, blockers->height);

    const std::optional<nlohmann::json> quit = send("app.quit", {{"confirm", true}});
    ASSERT_TRUE(quit);
    EXPECT_EQ((*quit)["ok"], true) << quit->dump();
    ASSERT_TRUE(testing::waitUntilGone(app.pid(), std::chrono::seconds(10))) << "the app did not quit";
    app.waitForExit();
}

} // namespace
} // namespace qvn
