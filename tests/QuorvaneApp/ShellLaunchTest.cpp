// The laid-out bundle on a real X server (the test runs under xvfb-run with
// QT_QPA_PLATFORM=xcb), with the real qvn-helper on the default socket. It
// looks at the screen as a user would, through grabs of the root window;
// the last grab is kept in build/test-output/shell-launch.png.

#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "State/Control/ControlSocketClient.hpp"
#include "support/ChildGroup.hpp"
#include "support/DefaultHelperSocket.hpp"
#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// The strip's background, and a root window without anything on it.
const QColor kStripColour(0x1e, 0x22, 0x2b);
const QColor kEmptyRoot(Qt::black);

QImage grabScreen() {
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    fs::create_directories(QVN_TEST_OUTPUT_DIR);
    image.save(QVN_TEST_OUTPUT_DIR "/shell-launch.png");
    return image;
}

// Grabs until `holds` is true of a grab, for ten seconds at most.
QImage grabUntil(const std::function<bool(const QImage&)>& holds) {
    QImage image = grabScreen();
    for (int attempt = 0; attempt < 100 && !holds(image); ++attempt) {
        QThread::msleep(100);
        image = grabScreen();
    }
    return image;
}

// The strip's width, from the right edge along its top row, above the picture.
int stripWidth(const QImage& image) {
    int width = 0;
    while (width < image.width() && image.pixelColor(image.width() - 1 - width, 1) == kStripColour) ++width;
    return width;
}

// The box of everything drawn below the strip's rows.
QRect drawnBelowStrip(const QImage& image) {
    QRect box;
    for (int y = 40; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != kEmptyRoot) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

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
        ::setenv("QVN_SMOKE_DASHBOARD", "1", 1);
        ::setenv("QVN_SKIP_SETUP", "1", 1);
        app_ = std::make_unique<testing::ChildGroup>(std::vector<std::string>{QVN_APP_BUNDLE "/Contents/MacOS/QuorvaneApp"});
        ::unsetenv("QVN_SMOKE_DASHBOARD");
        ::unsetenv("QVN_SKIP_SETUP");
    }

    nlohmann::json ask(const nlohmann::json& request) {
        const auto reply = testing::controlExchange(controlSocket().string(), request.dump() + "\n", false);
        return reply ? nlohmann::json::parse(*reply) : nlohmann::json();
    }

    fs::path controlSocket() const { return configDir() / "control.sock"; }

    std::unique_ptr<testing::ChildGroup> app_;

private:
    std::unique_ptr<testing::PrivateHelper> helper_;
};

TEST_F(ShellLaunchDefaultSocket, StripAtTheTopRightDashboardShownAndASessionCountsDown) {
    launch();
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(controlSocket()); }));

    const QImage launched = grabUntil([](const QImage& image) {
        return stripWidth(image) > 0 && drawnBelowStrip(image).size() == QSize(640, 600);
    });
    const int idleWidth = stripWidth(launched);
    EXPECT_GT(idleWidth, 19) << "no strip at the top right corner";
    const QRect dashboard = drawnBelowStrip(launched);
    EXPECT_EQ(dashboard.size(), QSize(640, 600));
    EXPECT_EQ(dashboard.center(), launched.rect().center()) << "the dashboard opens centred";

    const nlohmann::json started =
        ask({{"id", "1"}, {"command", "session.start"}, {"args", {{"seconds", 1800}}}});
    ASSERT_EQ(started.value("ok", false), true) << started.dump();
    const QImage counting = grabUntil([&](const QImage& image) { return stripWidth(image) > idleWidth; });
    EXPECT_GT(stripWidth(counting), idleWidth) << "the title beside the picture did not appear";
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
