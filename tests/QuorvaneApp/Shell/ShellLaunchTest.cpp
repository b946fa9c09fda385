// The laid-out bundle on a real X server (the test runs under xvfb-run with
// QT_QPA_PLATFORM=xcb), with the real qvn-helper on the default socket. It
// looks at the screen as a user would, through grabs of the root window;
// the last grab is kept in build/test-output/shell-launch.png. Each way of
// quitting ends it, whatever windows are up. A second start on the same
// configuration folder only brings the running app forward, until that one
// is killed, also when it cannot use app.lock, and none runs on the path
// while the app runs, whatever happened to its folder; beside a stopped or
// busy app it says which on the display, in the language the app runs in.

#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "QuorvaneApp/State/InstanceLock.hpp"
#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "ScreenGrab.hpp"
#include "TestWindows.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"
#include "platform/WorkspaceState.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/ChildGroup.hpp"
#include "support/LaunchedApp.hpp"
#include "support/DefaultHelperSocket.hpp"
#include "support/DefaultSocketFixture.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"
#include "support/ProcessWait.hpp"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ShellLaunchDefaultSocket : public testing::DefaultSocketFixture {
protected:
    void SetUp() override {
        DefaultSocketFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    }

    void TearDown() override {
        app_.reset();
        DefaultSocketFixture::TearDown();
    }

    void launch(const std::map<std::string, std::string>& variables = {{"QVN_SMOKE_DASHBOARD", "1"},
                                                                       {"QVN_SKIP_SETUP", "1"}},
                const std::optional<fs::path>& errorFile = std::nullopt) {
        app_ = std::make_unique<testing::LaunchedApp>(*this, variables, errorFile);
    }

    nlohmann::json ask(const nlohmann::json& request) {
        const auto reply = testing::controlExchange(controlSocket().string(), request.dump() + "\n", false);
        return reply ? nlohmann::json::parse(*reply) : nlohmann::json();
    }

    fs::path controlSocket() const { return configDir() / "control.sock"; }

    std::unique_ptr<testing::LaunchedApp> app_;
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

// The app's mapped top-level windows, as the X server has them.
struct ShownWindow {
    std::string title;
    bool dialog = false;
    bool onEveryDesktop = false;
};

std::vector<ShownWindow> shownWindows(const X11Desktop& desktop) {
    xcb_connection_t* c = desktop.connection();
    const xcb_atom_t name = testing::internAtom(c, "_NET_WM_NAME");
    std::vector<ShownWindow> shown;
    for (const xcb_window_t window : testing::stackingOrder(c, desktop.root())) {
        const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
            c, xcb_get_window_attributes(c, window), xcb_get_window_attributes_reply);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        ShownWindow seen;
        if (const auto title = xcb::property(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256))) {
            seen.title.assign(static_cast<const char*>(xcb_get_property_value(title.get())),
                              static_cast<std::size_t>(xcb_get_property_value_length(title.get())));
        }
        seen.dialog = !xcb::cardinals(xcb::property(c, xcb::askProperty(c, window, XCB_ATOM_WM_TRANSIENT_FOR)).get()).empty();
        seen.onEveryDesktop = testing::cardinalProperty(c, window, "_NET_WM_DESKTOP") == 0xFFFFFFFFu;
        shown.push_back(seen);
    }
    return shown;
}

std::string fileText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

enum class QuitWay { request, terminate, interrupt };

struct QuitCase {
    const char* name;
    // The first-run setup over the dashboard; else a challenge panel and a
    // file dialog over the dashboard of a finished setup.
    bool setup;
    QuitWay way;
};

// Each way of quitting with a session running and windows up that do not
// close when asked: the process is gone well within a bound that a hung
// quit would pass, and gave sleep back on its way out.
class QuitDefaultSocket : public ShellLaunchDefaultSocket, public ::testing::WithParamInterface<QuitCase> {
protected:
    void SetUp() override {
        ShellLaunchDefaultSocket::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        desktop_ = X11Desktop::connect();
        ASSERT_NE(desktop_, nullptr) << "no X server";
    }

    void TearDown() override {
        app_.reset();
        blocked_.reset();
        ShellLaunchDefaultSocket::TearDown();
    }

    bool shows(const std::function<bool(const ShownWindow&)>& wanted) const {
        return std::ranges::any_of(shownWindows(*desktop_), wanted);
    }

    // A blocked app in front brings up its challenge; a pick over the
    // socket opens the file dialog, and waits on `picking`.
    void openPanelAndDialog(std::thread& picking) {
        blocked_ = std::make_unique<testing::TestWindowApp>(home(), std::vector<std::string>{"100,100,300,200,cc3333"});
        const nlohmann::json blocking = ask({{"id", "b"},
                                             {"command", "focus.set_app_mode"},
                                             {"args", {{"bundle_id", blocked_->bundleIdentifier()}, {"mode", "block"}}}});
        ASSERT_EQ(blocking.value("ok", false), true) << blocking.dump();
        const nlohmann::json focusing = ask({{"id", "f"}, {"command", "focus.start"}});
        ASSERT_EQ(focusing.value("ok", false), true) << focusing.dump();
        platform::WorkspaceState(root()).setFrontmost(blocked_->pid());
        ASSERT_TRUE(testing::waitUntil([&] { return shows([](const ShownWindow& w) { return w.onEveryDesktop; }); }, 30s))
            << "no challenge panel";
        picking = std::thread([socket = controlSocket().string()] {
            testing::controlExchange(socket, R"({"id":"p","command":"files.pick"})" "\n", false);
        });
        ASSERT_TRUE(testing::waitUntil([&] { return shows([](const ShownWindow& w) { return w.title == "Choose Files"; }); }, 30s))
            << "no file dialog";
    }

    std::shared_ptr<X11Desktop> desktop_;
    std::unique_ptr<testing::TestWindowApp> blocked_;
};

TEST_P(QuitDefaultSocket, EndsWithinABoundAfterGivingSleepBack) {
    const QuitCase& quit = GetParam();
    const fs::path log = home() / "app.log";
    std::map<std::string, std::string> variables{{"QVN_SMOKE_DASHBOARD", "1"}, {"QVN_SKIP_SETUP", "1"}};
    if (quit.setup) variables.clear();
    launch(variables, log);
    ASSERT_TRUE(testing::waitUntil([&] { return ask({{"id", "0"}, {"command", "status"}}).is_object(); }, 30s))
        << "the app never answered on its control socket";
    const nlohmann::json started = ask({{"id", "1"}, {"command", "session.start"}, {"args", {{"seconds", 1800}}}});
    ASSERT_EQ(started.value("ok", false), true) << started.dump();
    ASSERT_TRUE(testing::waitUntil([] { return testing::pmsetSleepDisabled() == "1"; }, 30s));

    std::thread picking;
    if (quit.setup) {
        ASSERT_TRUE(testing::waitUntil([&] { return shows([](const ShownWindow& w) { return w.dialog; }); }, 30s))
            << "no setup sheet";
    } else {
        openPanelAndDialog(picking);
    }

    switch (quit.way) {
    case QuitWay::request: {
        const nlohmann::json reply = ask({{"id", "2"}, {"command", "app.quit"}, {"args", {{"confirm", true}}}});
        EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        break;
    }
    case QuitWay::terminate: ::kill(app_->pid(), SIGTERM); break;
    case QuitWay::interrupt: ::kill(app_->pid(), SIGINT); break;
    }
    const bool ended = testing::waitUntilGone(app_->pid(), 10s);
    if (!ended) app_.reset();
    if (picking.joinable()) picking.join();
    ASSERT_TRUE(ended) << "the app was still running 10 s after the quit";
    app_->waitForExit();
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_NE(fileText(log).find("[QVN] session stopped: quit"), std::string::npos) << fileText(log);
}

INSTANTIATE_TEST_SUITE_P(Windows, QuitDefaultSocket,
                         ::testing::Values(QuitCase{"SetupAppQuit", true, QuitWay::request},
                                           QuitCase{"SetupSigterm", true, QuitWay::terminate},
                                           QuitCase{"PanelAndDialogAppQuit", false, QuitWay::request},
                                           QuitCase{"PanelAndDialogSigint", false, QuitWay::interrupt}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// The smoke dashboard of the app `pid`: its one window of that size.
bool viewable(xcb_connection_t* c, xcb_window_t window) {
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, window),
                                                                          xcb_get_window_attributes_reply);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The first window of `pid` at the dashboard's first size that `wanted`
// accepts.
std::optional<xcb_window_t> dashboardOf(const X11Desktop& desktop, pid_t pid,
                                        bool (*wanted)(xcb_connection_t*, xcb_window_t) = nullptr) {
    xcb_connection_t* c = desktop.connection();
    for (const xcb_window_t window : testing::stackingOrder(c, desktop.root())) {
        if (testing::cardinalProperty(c, window, "_NET_WM_PID") != static_cast<std::uint32_t>(pid)) continue;
        const auto geometry = xcb::reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, window), xcb_get_geometry_reply);
        if (!geometry || geometry->width != 640 || geometry->height != 600) continue;
        if (wanted == nullptr || wanted(c, window)) return window;
    }
    return std::nullopt;
}

// The window's close button, as a window manager presses it.
void askToClose(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = testing::internAtom(c, "WM_PROTOCOLS");
    message.data.data32[0] = testing::internAtom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

std::optional<ino_t> inodeOf(const fs::path& path) {
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_ino;
}

// Runs the app at `executable` to its end; its exit status (-1 when it
// outlived `limit` and was ended) and standard error.
std::pair<int, std::string> runToEnd(const std::string& executable, std::chrono::seconds limit) {
    try {
        const BoundedProcessResult result = BoundedProcess::run(executable, {}, static_cast<double>(limit.count()));
        return {result.status, result.stderrText};
    } catch (const BoundedProcessError& error) {
        return {error.kind() == BoundedProcessError::Kind::timedOut ? -1 : error.status(), error.message()};
    }
}

// Two app processes on one configuration folder. The first runs a timed
// session and keeps an app of the workspace frozen (a shell waiting on its
// child); a second start brings its closed dashboard forward and ends,
// leaving everything as the first had it. Once the first is killed, the
// next start takes the folder over as a start after a crash does.
TEST_F(ShellLaunchDefaultSocket, ASecondStartBringsTheRunningAppForwardAndAfterACrashTakesOver) {
    const std::string frozenName = "Frozen-" + testing::uniqueSuffix();
    const testing::FakeAppBundle bundle(root(), frozenName,
                                        testing::plistText("CFBundleIdentifier", "com.example." + frozenName), "",
                                        "/bin/sh");
    const std::unique_ptr<testing::ChildGroup> frozenApp = bundle.launch({"-c", "sleep 600 & wait"});
    const auto frozenAppState = [&] { return testing::processState(frozenApp->pid()); };
    const auto status = [&] { return ask({{"id", "s"}, {"command", "status"}}); };
    const auto succeeded = [](const nlohmann::json& reply) { return reply.is_object() && reply.value("ok", false); };
    const auto answers = [&] { return succeeded(status()); };

    launch();
    const pid_t first = app_->pid();
    ASSERT_TRUE(testing::waitUntil(answers, 30s)) << "the first app never answered";
    const nlohmann::json started = ask({{"id", "1"}, {"command", "session.start"}, {"args", {{"seconds", 1800}}}});
    ASSERT_TRUE(succeeded(started)) << started.dump();
    ASSERT_TRUE(testing::waitUntil([] { return testing::pmsetSleepDisabled() == "1"; }, 30s));
    ask({{"id", "2"}, {"command", "workload.snapshot"}});
    const nlohmann::json frozen =
        ask({{"id", "3"}, {"command", "workload.freeze"}, {"args", {{"bundle_id", "com.example." + frozenName}}}});
    ASSERT_TRUE(succeeded(frozen)) << frozen.dump();
    ASSERT_EQ(frozenAppState(), 'T');
    const std::string frozenList = readWholeFile(configDir() / "frozen.json");

    const std::shared_ptr<X11Desktop> desktop = X11Desktop::connect();
    ASSERT_NE(desktop, nullptr) << "no X server";
    xcb_connection_t* c = desktop->connection();
    std::optional<xcb_window_t> dashboard;
    ASSERT_TRUE(testing::waitUntil([&] { return (dashboard = dashboardOf(*desktop, first)).has_value(); }, 30s))
        << "no dashboard of the first app";
    ASSERT_TRUE(testing::waitUntil([&] { return viewable(c, *dashboard); }, 30s));
    askToClose(c, *dashboard);
    ASSERT_TRUE(testing::waitUntil([&] { return status()["result"]["app"]["dashboard_visible"] == false; }, 30s))
        << "the dashboard did not close";
    const std::optional<ino_t> firstSocket = inodeOf(controlSocket());
    ASSERT_TRUE(firstSocket);

    // As a start from a desktop menu: no launch mode.
    const auto [secondStatus, secondErrors] = runToEnd(QVN_APP_BUNDLE "/Contents/MacOS/QuorvaneApp", 30s);
    EXPECT_EQ(secondStatus, 0) << secondErrors;
    EXPECT_NE(secondErrors.find("[QVN] Quorvane already runs on " + configDir().string() + " (pid " +
                                std::to_string(first) + "); its dashboard was brought forward"),
              std::string::npos)
        << secondErrors;
    EXPECT_FALSE(testing::isGone(first));
    EXPECT_EQ(inodeOf(controlSocket()), firstSocket) << "the first app's socket was replaced";
    const nlohmann::json kept = status();
    ASSERT_TRUE(succeeded(kept)) << "the first app is no longer reachable";
    EXPECT_EQ(kept["result"]["session"]["kind"], "timed");
    EXPECT_EQ(kept["result"]["frozen"], nlohmann::json::array({frozenName}));
    EXPECT_EQ(readWholeFile(configDir() / "frozen.json"), frozenList);
    EXPECT_EQ(frozenAppState(), 'T') << "the frozen app was thawed";
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
    EXPECT_EQ(kept["result"]["app"]["dashboard_visible"], true);
    // Shown again, the dashboard may be a window of its own.
    EXPECT_TRUE(testing::waitUntil([&] { return dashboardOf(*desktop, first, viewable).has_value(); }, 30s))
        << "the dashboard is not on screen";

    // Killed, the first leaves its socket file, its session and its frozen
    // app behind; the kernel has let go of its lock.
    ::kill(first, SIGKILL);
    app_->waitForExit();
    ASSERT_TRUE(fs::exists(fs::symlink_status(controlSocket())));
    launch();
    ASSERT_TRUE(testing::waitUntil(answers, 30s)) << "the next start did not take over";
    EXPECT_TRUE(testing::waitUntil([&] { return frozenAppState() == 'S'; }, 30s)) << "the killed run's app stayed frozen";
    EXPECT_EQ(status()["result"]["session"]["kind"], "timed") << "the killed run's session was not resumed";
    const nlohmann::json quit = ask({{"id", "4"}, {"command", "app.quit"}, {"args", {{"confirm", true}}}});
    ASSERT_TRUE(succeeded(quit)) << quit.dump();
    ASSERT_TRUE(testing::waitUntilGone(app_->pid(), 30s));
    app_->waitForExit();
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
}

// Whatever stands in app.lock's way, a second start finds the running app by
// the lock on the folder's name and only brings it forward: the app it froze
// stays frozen, in its list and in the file.
TEST_F(ShellLaunchDefaultSocket, ASecondStartThatCannotTakeAppLockStillOnlyBringsTheRunningAppForward) {
    const std::string frozenName = "Frozen-" + testing::uniqueSuffix();
    const testing::FakeAppBundle bundle(root(), frozenName,
                                        testing::plistText("CFBundleIdentifier", "com.example." + frozenName), "",
                                        "/bin/sh");
    const std::unique_ptr<testing::ChildGroup> frozenApp = bundle.launch({"-c", "sleep 600 & wait"});
    const auto frozenAppState = [&] { return testing::processState(frozenApp->pid()); };
    const auto status = [&] { return ask({{"id", "s"}, {"command", "status"}}); };
    const auto succeeded = [](const nlohmann::json& reply) { return reply.is_object() && reply.value("ok", false); };

    launch();
    const pid_t first = app_->pid();
    ASSERT_TRUE(testing::waitUntil([&] { return succeeded(status()); }, 30s)) << "the first app never answered";
    ask({{"id", "1"}, {"command", "workload.snapshot"}});
    const nlohmann::json frozen =
        ask({{"id", "2"}, {"command", "workload.freeze"}, {"args", {{"bundle_id", "com.example." + frozenName}}}});
    ASSERT_TRUE(succeeded(frozen)) << frozen.dump();
    ASSERT_EQ(frozenAppState(), 'T');
    const std::string frozenList = readWholeFile(configDir() / "frozen.json");

    const fs::path lock = configDir() / "app.lock";
    const fs::path elsewhere = home() / "elsewhere.lock";
    std::ofstream(elsewhere) << "";
    const struct {
        const char* name;
        std::function<void()> standInTheWay;
    } cases[] = {
        {"a file of another account", [&] { ASSERT_EQ(::chown(lock.c_str(), 4242, 4242), 0); }},
        {"a folder", [&] { fs::create_directory(lock); }},
        {"a link", [&] { fs::create_symlink(elsewhere, lock); }},
        {"a read-only folder", [&] { fs::permissions(configDir(), fs::perms::owner_read | fs::perms::owner_exec); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.standInTheWay();
        const auto [secondStatus, secondErrors] = runToEnd(QVN_APP_BUNDLE "/Contents/MacOS/QuorvaneApp", 30s);
        EXPECT_EQ(secondStatus, 0) << secondErrors;
        EXPECT_NE(secondErrors.find("[QVN] Quorvane already runs on " + configDir().string() + " (pid " +
                                    std::to_string(first) + "); its dashboard was brought forward"),
                  std::string::npos)
            << secondErrors;
        EXPECT_FALSE(testing::isGone(first));
        const nlohmann::json kept = status();
        ASSERT_TRUE(succeeded(kept)) << "the first app is no longer reachable";
        EXPECT_EQ(kept["result"]["frozen"], nlohmann::json::array({frozenName}));
        EXPECT_EQ(readWholeFile(configDir() / "frozen.json"), frozenList);
        EXPECT_EQ(frozenAppState(), 'T') << "the frozen app was thawed";
        fs::permissions(configDir(), fs::perms::owner_all);
        fs::remove_all(lock);
    }

    const nlohmann::json quit = ask({{"id", "3"}, {"command", "app.quit"}, {"args", {{"confirm", true}}}});
    ASSERT_TRUE(succeeded(quit)) << quit.dump();
    ASSERT_TRUE(testing::waitUntilGone(first, 30s));
    app_->waitForExit();
    EXPECT_TRUE(testing::waitUntil([&] { return frozenAppState() == 'S'; }, 30s));
}

// The mapped window of the process `pid` and its title.
std::optional<std::pair<xcb_window_t, std::string>> shownWindowOf(const X11Desktop& desktop, pid_t pid) {
    xcb_connection_t* c = desktop.connection();
    const xcb_atom_t name = testing::internAtom(c, "_NET_WM_NAME");
    for (const xcb_window_t window : testing::stackingOrder(c, desktop.root())) {
        if (testing::cardinalProperty(c, window, "_NET_WM_PID") != static_cast<std::uint32_t>(pid) ||
            !viewable(c, window)) {
            continue;
        }
        std::string title;
        if (const auto text = xcb::property(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256))) {
            title.assign(static_cast<const char*>(xcb_get_property_value(text.get())),
                         static_cast<std::size_t>(xcb_get_property_value_length(text.get())));
        }
        return std::pair{window, title};
    }
    return std::nullopt;
}

// The box the top-level `window` covers on the screen, where no window
// manager reparents it.
QRect screenBoxOf(xcb_connection_t* c, xcb_window_t window) {
    const auto geometry = xcb::reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, window), xcb_get_geometry_reply);
    return geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
}

// Starts the app a second time, as from a desktop menu, beside an app that
// cannot be brought forward. A start from a menu has no terminal to
// write to: within `within` it shows a window of its own on the display,
// titled `title` in the interface language, grabbed into `grab`; closed, the
// start ends with 1, its log saying `said`.
void expectANoticeOfASecondStart(const testing::PlatformFixture& fixture, std::chrono::seconds within,
                                 const std::map<std::string, std::string>& variables, const std::string& title,
                                 const std::string& grab, const std::string& said) {
    const std::shared_ptr<X11Desktop> desktop = X11Desktop::connect();
    ASSERT_NE(desktop, nullptr) << "no X server";
    const fs::path log = fixture.home() / "second.log";
    // A window mapped but not painted yet shows what was beneath it.
    const QImage before = testing::grabScreen(grab);
    const auto started = std::chrono::steady_clock::now();
    const testing::LaunchedApp second(fixture, variables, log);
    std::optional<std::pair<xcb_window_t, std::string>> notice;
    ASSERT_TRUE(testing::waitUntil([&] { return (notice = shownWindowOf(*desktop, second.pid())).has_value(); }, 30s))
        << "no notice on the display; the log says: " << fileText(log);
    EXPECT_LT(std::chrono::steady_clock::now() - started, within) << "the notice came late";
    EXPECT_EQ(notice->second, title);
    // Kept for a reviewer to read the notice, so only once it is painted.
    const QRect box = screenBoxOf(desktop->connection(), notice->first);
    testing::grabUntil(grab, [&](const QImage& image) { return image.copy(box) != before.copy(box); });

    askToClose(desktop->connection(), notice->first);
    std::optional<platform::ExitStatus> ended;
    ASSERT_TRUE(testing::waitUntil([&] { return (ended = platform::exitIfEnded(second.pid())).has_value(); }, 10s))
        << "the second start outlived its closed notice";
    EXPECT_EQ(*ended, (platform::ExitStatus{true, 1, 0}));
    EXPECT_NE(fileText(log).find(said), std::string::npos) << fileText(log);
}

// The names in `folder`, sorted.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a start beside the app `running` logs when that app does not answer.
std::string notAnswered(const testing::PlatformFixture& fixture, pid_t running) {
    const fs::path folder = fixture.configDir();
    return "[QVN] Quorvane already runs on " + folder.string() + " (pid " + std::to_string(running) +
           ") and did not answer on " + (folder / "control.sock").string();
}

// A stopped app is told at once, whatever the wait for an answer.
TEST_F(ShellLaunchDefaultSocket, ASecondStartBesideAStoppedAppSaysSoOnTheDisplay) {
    launch();
    const pid_t first = app_->pid();
    ASSERT_TRUE(testing::waitUntil([&] { return ask({{"id", "s"}, {"command", "status"}}).is_object(); }, 30s))
        << "the first app never answered";
    ASSERT_TRUE(testing::stopProcess(first, testing::kHangLimit));

    expectANoticeOfASecondStart(*this, 10s, {{"QVN_ANSWER_WAIT_MS", "60000"}}, "Quorvane does not answer",
                                "second-start-notice.png", notAnswered(*this, first) + ": it is stopped");

    ::kill(first, SIGCONT);
    const nlohmann::json quit = ask({{"id", "q"}, {"command", "app.quit"}, {"args", {{"confirm", true}}}});
    ASSERT_EQ(quit.value("ok", false), true) << quit.dump();
    ASSERT_TRUE(testing::waitUntilGone(first, 30s));
    app_->waitForExit();
}

// This process stands in for an app too busy to answer: it holds the
// folder's locks and listens on the control socket, where the kernel takes
// connections that nobody reads. The second start waits for an answer as
// long as it is told to, then says the app is busy, with no advice to end
// a process that runs, in the language chosen for the app.
TEST_F(ShellLaunchDefaultSocket, ASecondStartBesideABusyAppSaysSoOnTheDisplay) {
    const InstanceLock lock = InstanceLock::take(configDir());
    ASSERT_EQ(lock.claim(), InstanceLock::Claim::held);
    const platform::FileDescriptor server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const std::optional<UnixSocketAddress> address = unixSocketAddress(controlSocket().string());
    ASSERT_TRUE(address);
    ASSERT_EQ(::bind(server.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    ASSERT_EQ(::listen(server.get(), 16), 0);

    platform::UserDefaults defaults = appUserDefaults();
    applyLanguagePreference(AppLanguage::chinese, defaults);

    expectANoticeOfASecondStart(*this, 10s, {{"QVN_ANSWER_WAIT_MS", "1500"}}, "Quorvane 正忙",
                                "second-start-notice-zh.png", notAnswered(*this, ::getpid()) + ": it is busy");
}

// The configuration folder renamed, swapped for a link to a new folder,
// restored from a copy, and removed and made again under an app that keeps
// an app frozen, where another account made the folder of the locks by name
// in the runtime folder first: each start on the path is refused and says
// why; the first app keeps its frozen app stopped and listed, writes none
// of its files into what took its folder's place, says once that its
// folder was removed, and resumes the app itself when it quits.
TEST_F(ShellLaunchDefaultSocket, AFolderReplacedUnderTheRunningAppLetsNoSecondAppResumeWhatItFroze) {
    const std::string frozenName = "Frozen-" + testing::uniqueSuffix();
    const testing::FakeAppBundle bundle(root(), frozenName,
                                        testing::plistText("CFBundleIdentifier", "com.example." + frozenName), "",
                                        "/bin/sh");
    const std::unique_ptr<testing::ChildGroup> frozenApp = bundle.launch({"-c", "sleep 600 & wait"});
    const auto frozenAppState = [&] { return testing::processState(frozenApp->pid()); };
    const auto succeeded = [](const nlohmann::json& reply) { return reply.is_object() && reply.value("ok", false); };
    const fs::path folder = configDir();
    const fs::path away = home() / "config-away";
    const fs::path fresh = home() / "config-fresh";
    // The first app's socket went with its folder.
    const auto askAway = [&](const nlohmann::json& request) {
        const auto reply = testing::controlExchange((away / "control.sock").string(), request.dump() + "\n", false);
        return reply ? nlohmann::json::parse(*reply) : nlohmann::json();
    };

    const fs::path runtime = home() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    if (::geteuid() == 0) {
        fs::create_directory(runtime / "qvn-locks");
        ASSERT_EQ(::chown((runtime / "qvn-locks").c_str(), 65534, 65534), 0);
    }
    const std::map<std::string, std::string> inRuntime{{"XDG_RUNTIME_DIR", runtime.string()}};
    const fs::path firstLog = home() / "first.log";

    launch({{"QVN_SMOKE_DASHBOARD", "1"}, {"QVN_SKIP_SETUP", "1"}, {"XDG_RUNTIME_DIR", runtime.string()}}, firstLog);
    const pid_t first = app_->pid();
    ASSERT_TRUE(testing::waitUntil([&] { return succeeded(ask({{"id", "s"}, {"command", "status"}})); }, 30s))
        << "the first app never answered";
    ask({{"id", "1"}, {"command", "workload.snapshot"}});
    const nlohmann::json frozen =
        ask({{"id", "2"}, {"command", "workload.freeze"}, {"args", {{"bundle_id", "com.example." + frozenName}}}});
    ASSERT_TRUE(succeeded(frozen)) << frozen.dump();
    ASSERT_EQ(frozenAppState(), 'T');

    // Refused with a notice on the display, which a start from a menu
    // needs; its log says why.
    const std::string refused = "[QVN] Quorvane already runs on " + folder.string() + " (pid " +
                                std::to_string(first) + "), but its configuration folder was moved or removed since";
    int grabs = 0;
    const auto aSecondStartIsRefused = [&] {
        expectANoticeOfASecondStart(*this, 30s, inRuntime, "Quorvane cannot be brought forward",
                                    "folder-moved-notice-" + std::to_string(++grabs) + ".png", refused);
        EXPECT_FALSE(testing::isGone(first));
        EXPECT_EQ(frozenAppState(), 'T') << "the frozen app was thawed";
    };

    fs::rename(folder, away);
    aSecondStartIsRefused();
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder))) << "the refused start made the folder again";

    fs::create_directory(fresh);
    fs::create_directory_symlink(fresh, folder);
    aSecondStartIsRefused();
    // A change the first app saves goes to its own folder.
    const nlohmann::json started =
        askAway({{"id", "3"}, {"command", "session.start"}, {"args", {{"seconds", 1800}}}});
    ASSERT_TRUE(succeeded(started)) << started.dump();
    EXPECT_NE(readWholeFile(away / "config.json").find("\"isAwake\": true"), std::string::npos);
    EXPECT_EQ(askAway({{"id", "4"}, {"command", "status"}})["result"]["frozen"], nlohmann::json::array({frozenName}));
    EXPECT_EQ(entriesOf(fresh), std::vector<std::string>()) << "the first app wrote into the folder its path now names";

    // A copy lists what the first app froze, and holds its app.lock, free.
    fs::remove(folder);
    fs::create_directory(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(away)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    aSecondStartIsRefused();
    fs::remove_all(folder);

    // Its own folder gone, the first app saves its session every second in
    // vain.
    fs::remove_all(away);
    fs::create_directory(folder);
    aSecondStartIsRefused();
    const std::string removed = "[QVN] The configuration folder " + folder.string() +
                                " was removed while Quorvane runs, so nothing more is saved";
    EXPECT_TRUE(testing::waitUntil([&] { return fileText(firstLog).find(removed) != std::string::npos; }, 30s))
        << fileText(firstLog);

    // Its socket is gone with its folder: it is asked to quit as a logout does.
    ::kill(first, SIGTERM);
    ASSERT_TRUE(testing::waitUntilGone(first, 30s));
    app_->waitForExit();
    EXPECT_TRUE(testing::waitUntil([&] { return frozenAppState() == 'S'; }, 30s))
        << "the first app did not resume what it froze";
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>())
        << "the first app wrote into the folder made in its folder's place";
    const std::string log = fileText(firstLog);
    EXPECT_EQ(log.find(removed), log.rfind(removed)) << "said more than once:\n" << log;
    EXPECT_EQ(log.find("config save failed"), std::string::npos) << log;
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
        const std::pair<int, std::string> ended = runToEnd(executable, 60s);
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
