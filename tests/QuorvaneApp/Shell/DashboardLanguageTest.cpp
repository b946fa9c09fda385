// The bundle on a real X server picks its language at launch from the user
// defaults: with "AppleLanguages" ["zh-Hans"] the placeholder dashboard's
// tab names are Chinese, and with the preference removed they are English.
// The grabs are kept as build/test-output/dashboard-zh.png and
// dashboard-en.png for a reviewer to look at the glyphs.

#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "ScreenGrab.hpp"
#include "support/LaunchedApp.hpp"
#include "support/PlatformFixture.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace qvn {
namespace {

// Room at the foot of the sidebar for its footer.
constexpr int kFooterHeight = 120;

class DashboardLanguageX11 : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    }

    // The sidebar of the dashboard the bundle shows with `language` stored.
    QImage sidebarLaunchedWith(AppLanguage language, const std::string& fileName) {
        platform::UserDefaults defaults = appUserDefaults();
        applyLanguagePreference(language, defaults);
        const testing::LaunchedApp app(*this, {{"QVN_SMOKE_DASHBOARD", "1"}, {"QVN_SKIP_SETUP", "1"},
                                               {"LANG", "en_US.UTF-8"}, {"LANGUAGE", ""}});
        // The dashboard may still be settling its layout when it first shows:
        // the sidebar counts once two grabs in a row agree.
        QImage previous;
        QImage sidebar;
        testing::grabUntil(fileName, [&](const QImage& image) {
            const QRect dashboard = testing::drawnBelowStrip(image);
            if (dashboard.size() != testing::kDashboardSize) return false;
            // The footer's helper line is left out: it shows whatever helper
            // answers on the shared default socket at that moment.
            previous = std::exchange(sidebar, image.copy(dashboard.x(), dashboard.y(), 190,
                                                         dashboard.height() - kFooterHeight));
            return sidebar == previous;
        });
        EXPECT_FALSE(sidebar.isNull()) << "no dashboard in " << fileName;
        return sidebar;
    }
};

TEST_F(DashboardLanguageX11, TabNamesFollowTheStoredLanguageAtLaunch) {
    const QImage chinese = sidebarLaunchedWith(AppLanguage::chinese, "dashboard-zh.png");
    const QImage english = sidebarLaunchedWith(AppLanguage::system, "dashboard-en.png");
    const QImage englishAgain = sidebarLaunchedWith(AppLanguage::english, "dashboard-en-chosen.png");
    EXPECT_NE(chinese, english) << "the sidebar did not change with the language";
    EXPECT_EQ(english, englishAgain) << "following the system (en_US) and choosing English differ";
}

} // namespace
} // namespace qvn
