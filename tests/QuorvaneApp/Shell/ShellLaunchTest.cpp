// The laid-out bundle on a real X server (the test runs under xvfb-run with
// QT_QPA_PLATFORM=xcb), with the real qvn-helper on the default socket. It
// looks at the screen as a user would, through grabs of the root window;
// the last grab is kept in build/test-output/shell-launch.png.

#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "ScreenGrab.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/ChildGroup.hpp"
#include "support/LaunchedApp.hpp"
#include "support/DefaultHelperSocket.hpp"
#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"

#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace qvn {
namespace {

namespace fs = std::filesystem;

class ShellLaunchDefaultSocket : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        if (testing::somethingListens(HelperInstaller::defaultSocket)) {
            GTEST_SKIP() << "a program already serves " << HelperInstaller::defaultSocket;
        }
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        helper_ = std::make_unique<testing::PrivateHelper>(*this, HelperInstaller::defaultSocket);
    }

    void TearDown() override {
        app_.reset();
        helper_.reset();
        PlatformFixture::TearDown();
    }

    void launch() {
        app_ = std::make_unique<testing::LaunchedApp>(
            *this, std::map<std::string, std::string>{{"QVN_SMOKE_DASHBOARD", "1"}, {"QVN_SKIP_SETUP", "1"}});
    }

    nlohmann::json ask(const nlohmann::json& request) {
        const auto reply = testing::controlExchange(controlSocket().string(), request.dump() + "\n", false);
        return reply ? nlohmann::json::parse(*reply) : nlohmann::json();
    }

    fs::path controlSocket() const { return configDir() / "control.sock"; }

    std::unique_ptr<testing::LaunchedApp> app_;

private:
    std::unique_ptr<testing::PrivateHelper> helper_;
};

TEST_F(ShellLaunchDefaultSocket, StripAtTheTopRightDashboardShownAndASessionCountsDown) {
    launch();
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(controlSocket()); }));

    const QImage launched = testing::grabUntil("shell-launch.png", [](const QImage& image) {
        return testing::stripWidth(image) > 0 && testing::drawnBelowStrip(image).size() == QSize(640, 600);
    });
    const int idleWidth = testing::stripWidth(launched);
    EXPECT_GT(idleWidth, 19) << "no strip at the top right corner";
    const QRect dashboard = testing::drawnBelowStrip(launched);
    EXPECT_EQ(dashboard.size(), QSize(640, 600));
    EXPECT_EQ(dashboard.center(), launched.rect().center()) << "the dashboard opens centred";

    const nlohmann::json started =
        ask({{"id", "1"}, {"command", "session.start"}, {"args", {{"seconds", 1800}}}});
    ASSERT_EQ(started.value("ok", false), true) << started.dump();
    const QImage counting =
        testing::grabUntil("shell-launch.png", [&](const QImage& image) { return testing::stripWidth(image) > idleWidth; });
    EXPECT_GT(testing::stripWidth(counting), idleWidth) << "the title beside the picture did not appear";
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");

    const nlohmann::json quit = ask({{"id", "2"}, {"command", "app.quit"}, {"args", {{"confirm", true}}}});
    ASSERT_EQ(quit.value("ok", false), true) << quit.dump();
    app_->waitForExit();
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_FALSE(fs::exists(controlSocket()));
}

// The bundle's headless install: the installer's own stand-ins approve it,
// and the helper it bootstraps serves the default socket until the test
// boots it out again.
class HeadlessInstallDefaultSocket : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        if (testing::somethingListens(HelperInstaller::defaultSocket)) {
            GTEST_SKIP() << "a program already serves " << HelperInstaller::defaultSocket;
        }
        writeRootFile("var/osascript.json", R"({"approve": true})");
        installing_ = true;
    }

    void TearDown() override {
        if (installing_) {
            EXPECT_TRUE(testing::bootOutInstalledHelper());
        }
        PlatformFixture::TearDown();
    }

    // Runs the app at `executable` in the headless install mode, without a
    // display; its exit status and standard error.
    static std::pair<int, std::string> installWith(const std::string& executable) {
        ::setenv("QVN_INSTALL_HELPER", "", 1);
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::pair<int, std::string> ended;
        try {
            const BoundedProcessResult result = BoundedProcess::run(executable, {}, 60);
            ended = {result.status, result.stderrText};
        } catch (const BoundedProcessError& error) {
            ended = {error.status(), error.message()};
        }
        qputenv("QT_QPA_PLATFORM", platform);
        ::unsetenv("QVN_INSTALL_HELPER");
        return ended;
    }

private:
    bool installing_ = false;
};

TEST_F(HeadlessInstallDefaultSocket, InstallsBootstrapsAndExitsZero) {
    const auto [status, errors] = installWith(QVN_APP_BUNDLE "/Contents/MacOS/QuorvaneApp");
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("[QVN] helper install ok"), std::string::npos) << errors;
    EXPECT_EQ(HelperInstaller::statusOverSocket(HelperInstaller::defaultSocket), "0");
    // The throwaway instance never answers where the real app will.
    EXPECT_EQ(errors.find("[QVN] control API"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(configDir() / "control.sock"));
}

TEST_F(HeadlessInstallDefaultSocket, WithoutAHelperInTheBundleItFailsWithStatusOne) {
    const fs::path bundle = home() / "QuorvaneApp.app" / "Contents";
    fs::create_directories(bundle / "MacOS");
    fs::copy_file(QVN_APP_BUNDLE "/Contents/MacOS/QuorvaneApp", bundle / "MacOS" / "QuorvaneApp");
    fs::copy_file(QVN_APP_BUNDLE "/Contents/Info.plist", bundle / "Info.plist");

    const auto [status, errors] = installWith((bundle / "MacOS" / "QuorvaneApp").string());
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("[QVN] helper install failed"), std::string::npos) << errors;
    EXPECT_FALSE(HelperInstaller::statusOverSocket(HelperInstaller::defaultSocket));
}

} // namespace
} // namespace qvn
