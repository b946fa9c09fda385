// The status item on a real X server, bare and under the window managers
// users run it with, driven as a user's tools (xdotool, wmctrl) drive it:
// real (XTEST) clicks while the popover is shown (the popover has the
// pointer then, so the press that closes it never reaches the item); the
// strip kept on every desktop at its place, with its band reserved,
// whatever is asked of the window manager; the tray icon in a taskbar at
// the bottom of the screen, with the strip standing in while the tray is
// gone, also where the window manager that held the tray dropped the
// strip's map request on its way out.

#include "Shell/AppOnX11Fixture.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/Desktop/XcbConnection.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "StandInWindowManager.hpp"
#include "TestWindows.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qvn {
namespace {

using testing::cardinalProperty;
using testing::sendRootMessage;
using testing::visibleTopLevel;

constexpr std::uint8_t kLeft = 1;
constexpr std::uint8_t kRight = 3;
// WM_STATE and WM_CHANGE_STATE.
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;
constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;
// The source of a request that a pager or a tool like wmctrl sends.
constexpr std::uint32_t kFromPager = 2;
// _NET_MOVERESIZE_WINDOW's flags for x and y given, as `wmctrl -e` sends.
constexpr std::uint32_t kMoveXY = (1U << 8) | (1U << 9);

xcb_window_t windowOf(const QWidget& widget) { return static_cast<xcb_window_t>(widget.winId()); }

class StatusItemX11 : public testing::AppOnX11Fixture {
protected:
    xcb_connection_t* connection() const { return desktop_->connection(); }
    xcb_window_t root() const { return desktop_->root(); }

    void click(QPoint at, std::uint8_t button) const {
        xcb_connection_t* c = connection();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), static_cast<std::int16_t>(at.x()),
                            static_cast<std::int16_t>(at.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    std::uint32_t wmState(xcb_window_t window) const { return cardinalProperty(connection(), window, "WM_STATE"); }

    bool viewable(xcb_window_t window) const {
        const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
            connection(), xcb_get_window_attributes(connection(), window), xcb_get_window_attributes_reply);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The strip of a new launch once the server shows it; null when it
    // does not.
    QWidget* launchedStrip() {
        launch();
        QWidget* strip = visibleTopLevel("statusStrip");
        if (strip == nullptr || !turnUntil([&] { return viewable(windowOf(*strip)); })) return nullptr;
        return strip;
    }

    // The window's own area (its frame left out) in root coordinates.
    QRect onRoot(xcb_window_t window) const {
        xcb_connection_t* c = connection();
        const auto origin = xcb::reply<xcb_translate_coordinates_reply_t>(
            c, xcb_translate_coordinates(c, window, root(), 0, 0), xcb_translate_coordinates_reply);
        const auto geometry =
            xcb::reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, window), xcb_get_geometry_reply);
        if (!origin || !geometry) return {};
        return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* property) const {
        xcb_connection_t* c = connection();
        return xcb::cardinals(
            xcb::property(c, xcb::askProperty(c, window, testing::internAtom(c, property), 32)).get());
    }

    std::string text(xcb_window_t window, const char* property) const {
        xcb_connection_t* c = connection();
        const auto reply = xcb::property(c, xcb::askProperty(c, window, testing::internAtom(c, property), 256));
        if (!reply || reply->format != 8) return {};
        return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }

    // Out of task lists and pagers, as the window manager has it.
    bool outOfTaskLists(xcb_window_t window) const {
        const std::vector<std::uint32_t> states = cardinals(window, "_NET_WM_STATE");
        const auto holds = [&](const char* state) {
            return std::ranges::find(states, testing::internAtom(connection(), state)) != states.end();
        };
        return holds("_NET_WM_STATE_SKIP_TASKBAR") && holds("_NET_WM_STATE_SKIP_PAGER");
    }

    void expectARightClickOverThePopoverOpensTheMenu() {
        QWidget* strip = launchedStrip();
        ASSERT_NE(strip, nullptr);
        const QPoint onStrip = onRoot(windowOf(*strip)).center();

        click(onStrip, kLeft);
        ASSERT_TRUE(turnUntil([] { return visibleTopLevel("popover") != nullptr; })) << "a left click opens the popover";

        click(onStrip, kRight);
        EXPECT_TRUE(turnUntil([] { return visibleTopLevel("statusMenu") != nullptr; }))
            << "a right click over the shown popover opens the menu";
        EXPECT_EQ(visibleTopLevel("popover"), nullptr);
    }

    // A plain window, managed, that gets each request beside the strip:
    // once it shows the effect, the window manager has dealt with both.
    std::unique_ptr<QWidget> managedWitness() {
        auto witness = std::make_unique<QWidget>();
        witness->setWindowTitle("witness");
        witness->setGeometry(400, 400, 200, 100);
        witness->show();
        const xcb_window_t window = windowOf(*witness);
        EXPECT_TRUE(turnUntil([&] { return wmState(window) == kNormalState && viewable(window); }))
            << "the window manager manages a plain window";
        return witness;
    }

    // What a user's tools ask of a window: sent about the strip, then about
    // the witness.
    struct Request {
        std::string what;
        std::function<void(xcb_window_t)> send;
        // Whether the window manager did it to the witness.
        std::function<bool(const QWidget&)> took;
    };

    std::vector<Request> usersRequests() {
        const auto ask = [this](const char* type, std::uint32_t first, std::uint32_t second = 0,
                                std::uint32_t third = 0) {
            return [=, this](xcb_window_t window) {
                sendRootMessage(connection(), root(), window, type, first, second, third);
            };
        };
        return {
            {"minimised (xdotool windowminimize)", ask("WM_CHANGE_STATE", kIconicState),
             [this](const QWidget& witness) { return wmState(windowOf(witness)) == kIconicState; }},
            {"closed (wmctrl -c)", ask("_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, kFromPager),
             [](const QWidget& witness) { return !witness.isVisible(); }},
            {"sent to the second desktop (wmctrl -t 1)", ask("_NET_WM_DESKTOP", 1, kFromPager),
             [this](const QWidget& witness) {
                 return cardinalProperty(connection(), windowOf(witness), "_NET_WM_DESKTOP") == 1;
             }},
            {"moved (wmctrl -e 0,300,300,-1,-1)", ask("_NET_MOVERESIZE_WINDOW", kMoveXY, 300, 300),
             [this](const QWidget& witness) { return onRoot(windowOf(witness)).topLeft() != QPoint(400, 400); }},
            // The strip is then looked for on the second desktop.
            {"the second desktop shown (wmctrl -s 1)",
             [this](xcb_window_t) {
                 sendRootMessage(connection(), root(), root(), "_NET_CURRENT_DESKTOP", 1, XCB_CURRENT_TIME);
             },
             [this](const QWidget&) { return cardinalProperty(connection(), root(), "_NET_CURRENT_DESKTOP") == 1; }},
        };
    }

    void showFirstDesktop() {
        sendRootMessage(connection(), root(), root(), "_NET_CURRENT_DESKTOP", 0, XCB_CURRENT_TIME);
        ASSERT_TRUE(turnUntil([&] { return cardinalProperty(connection(), root(), "_NET_CURRENT_DESKTOP") == 0; }));
    }

    // `bandReserved`: whether a maximised window leaves the strip's band
    // free.
    void expectTheStripIsKept(bool bandReserved = true) {
        launch();
        QWidget* strip = visibleTopLevel("statusStrip");
        ASSERT_NE(strip, nullptr);
        const xcb_window_t stripWindow = windowOf(*strip);
        ASSERT_TRUE(turnUntil([&] { return wmState(stripWindow) == kNormalState && viewable(stripWindow); }))
            << "the window manager manages the strip";
        const QRect home = onRoot(stripWindow);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(home.right(), screen.right()) << "at the right edge";
        std::string title = text(stripWindow, "_NET_WM_NAME");
        std::ranges::transform(title, title.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(title.find("quorvane"), std::string::npos) << "wmctrl -a Quorvane finds the dashboard, not " << title;
        const std::vector<std::uint32_t> strut = cardinals(stripWindow, "_NET_WM_STRUT_PARTIAL");
        ASSERT_EQ(strut.size(), 12U);
        EXPECT_EQ(strut[2], static_cast<std::uint32_t>(home.bottom() + 1)) << "its band reserved along the top";
        EXPECT_EQ(strut[8], static_cast<std::uint32_t>(home.left()));
        EXPECT_EQ(strut[9], static_cast<std::uint32_t>(home.right()));

        const auto kept = [&] {
            return viewable(stripWindow) && wmState(stripWindow) == kNormalState &&
                   onRoot(stripWindow) == home &&
                   cardinalProperty(connection(), stripWindow, "_NET_WM_DESKTOP") == kEveryDesktop &&
                   outOfTaskLists(stripWindow);
        };
        EXPECT_TRUE(turnUntil(kept)) << "on every desktop, out of task lists and pagers (_NET_WM_STATE_SKIP_TASKBAR, "
                                        "_PAGER): "
                                     << outOfTaskLists(stripWindow);
        for (const Request& request : usersRequests()) {
            const std::unique_ptr<QWidget> witness = managedWitness();
            request.send(stripWindow);
            request.send(windowOf(*witness));
            ASSERT_TRUE(turnUntil([&] { return request.took(*witness); }))
                << "the window manager does it to a plain window: " << request.what;
            EXPECT_TRUE(turnUntil(kept)) << "the strip is back at its place, shown on every desktop, after "
                                         << request.what << " (at " << onRoot(stripWindow).x() << ","
                                         << onRoot(stripWindow).y() << ", WM_STATE " << wmState(stripWindow)
                                         << ", desktop " << cardinalProperty(connection(), stripWindow, "_NET_WM_DESKTOP")
                                         << ")";
            showFirstDesktop();
        }

        if (bandReserved) expectAMaximisedWindowUnderTheStrip(home);

        click(home.center(), kLeft);
        ASSERT_TRUE(turnUntil([] { return visibleTopLevel("popover") != nullptr; }))
            << "a left click on the strip opens the popover";
        const QRect popover = visibleTopLevel("popover")->frameGeometry();
        EXPECT_TRUE(screen.contains(popover)) << "the popover is whole on the screen";
        EXPECT_EQ(popover.top(), home.bottom() + 1) << "under the strip";
        click(home.center(), kRight);
        EXPECT_TRUE(turnUntil([] { return visibleTopLevel("statusMenu") != nullptr; }))
            << "a right click on the strip over the shown popover opens the menu";
    }

    // I3 stretches a panel over the width of the screen and the strip's
    // picture stays at its start: the popover opens under the picture the
    // user clicked, not in the middle of the bar; the whole bar takes the
    // menu's right click.
    void expectThePopoverUnderThePictureClicked() {
        launch();
        QWidget* strip = visibleTopLevel("statusStrip");
        ASSERT_NE(strip, nullptr);
        const xcb_window_t stripWindow = windowOf(*strip);
        ASSERT_TRUE(turnUntil([&] { return viewable(stripWindow) && wmState(stripWindow) == kNormalState; }))
            << "the window manager manages the strip";
        const QRect bar = onRoot(stripWindow);
        const QPoint picture(bar.left() + bar.height() / 2, bar.center().y());
        click(picture, kLeft);
        ASSERT_TRUE(turnUntil([] { return visibleTopLevel("popover") != nullptr; }))
            << "a left click on the picture opens the popover";
        const QRect popover = visibleTopLevel("popover")->frameGeometry();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(popover)) << "whole on the screen";
        EXPECT_EQ(popover.top(), bar.bottom() + 1) << "under the strip at " << bar.y() << "+" << bar.height();
        EXPECT_TRUE(popover.left() <= picture.x() && picture.x() <= popover.right())
            << "under the picture at x " << picture.x() << ", not at " << popover.left() << " to " << popover.right()
            << " on a strip " << bar.width() << " wide";
        click({bar.right() - bar.height(), bar.center().y()}, kRight);
        EXPECT_TRUE(turnUntil([] { return visibleTopLevel("statusMenu") != nullptr; }))
            << "a right click on the stretched strip, far from the picture, opens the menu";
    }

    void expectAMaximisedWindowUnderTheStrip(const QRect& home) {
        const std::unique_ptr<QWidget> witness = managedWitness();
        sendRootMessage(connection(), root(), windowOf(*witness), "_NET_WM_STATE", 1,
                        testing::internAtom(connection(), "_NET_WM_STATE_MAXIMIZED_VERT"),
                        testing::internAtom(connection(), "_NET_WM_STATE_MAXIMIZED_HORZ"));
        EXPECT_TRUE(turnUntil([&] { return onRoot(windowOf(*witness)).height() > 500; })) << "maximised";
        const auto frameTop = [&] {
            const std::vector<std::uint32_t> extents = cardinals(windowOf(*witness), "_NET_FRAME_EXTENTS");
            return onRoot(windowOf(*witness)).top() - static_cast<int>(extents.size() == 4 ? extents[2] : 0);
        };
        EXPECT_TRUE(turnUntil([&] { return frameTop() > home.bottom(); }))
            << "a maximised window's frame starts at " << frameTop() << ", under the strip";
    }

    // The tray icon as Qt docks it in a tray: a window of the app inside the
    // tray's.
    QWidget* dockedTrayIcon() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (std::string(widget->metaObject()->className()) != "QSystemTrayIconSys" || !widget->isVisible()) continue;
            const auto tree = xcb::reply<xcb_query_tree_reply_t>(
                connection(), xcb_query_tree(connection(), windowOf(*widget)), xcb_query_tree_reply);
            if (tree && tree->parent != root() && viewable(windowOf(*widget))) return widget;
        }
        return nullptr;
    }

    static long shownMenus() {
        return std::ranges::count_if(QApplication::topLevelWidgets(), [](const QWidget* widget) {
            return qobject_cast<const QMenu*>(widget) != nullptr && widget->isVisible();
        });
    }

    bool onlyTheIconShows() const {
        return dockedTrayIcon() != nullptr && visibleTopLevel("statusStrip") == nullptr;
    }

    bool onlyTheStripShows() const {
        QWidget* strip = visibleTopLevel("statusStrip");
        return dockedTrayIcon() == nullptr && strip != nullptr && viewable(windowOf(*strip));
    }

    void startTheTrayAgain(testing::WindowManager& windowManager) {
        windowManager.start();
        ASSERT_TRUE(testing::waitUntilManaged(connection(), root()) && testing::waitForTray(connection()))
            << "the window manager starts again with its tray";
    }

    void expectTheTrayIconAtTheBottomAndTheStripInItsStead(testing::WindowManager& windowManager) {
        preferTray = true;
        launch();
        ASSERT_TRUE(turnUntil([&] { return onlyTheIconShows(); })) << "the icon is docked in the tray";
        const QRect icon = onRoot(windowOf(*dockedTrayIcon()));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_GT(icon.top(), screen.center().y()) << "the tray is at the bottom of the screen";

        click(icon.center(), kLeft);
        ASSERT_TRUE(turnUntil([] { return visibleTopLevel("popover") != nullptr; }))
            << "a left click on the icon opens the popover";
        const QRect popover = visibleTopLevel("popover")->frameGeometry();
        EXPECT_TRUE(screen.contains(popover)) << "the popover is whole on the screen, not at y " << popover.y();
        EXPECT_LE(popover.bottom(), icon.top()) << "above the icon";
        delegate->statusItem()->dismissPopover();

        click(icon.center(), kRight);
        ASSERT_TRUE(turnUntil([] { return visibleTopLevel("statusMenu") != nullptr; }))
            << "a right click on the icon opens the menu";
        EXPECT_EQ(shownMenus(), 1) << "one menu, though the icon holds one for trays that show it by themselves";
        visibleTopLevel("statusMenu")->close();

        windowManager.stop();
        EXPECT_TRUE(turnUntil([&] { return onlyTheStripShows(); })) << "the strip stands in while the tray is gone";
        startTheTrayAgain(windowManager);
        EXPECT_TRUE(turnUntil([&] { return onlyTheIconShows(); })) << "the icon comes back with the tray";

        // Launched while no tray runs, the icon still reaches the tray that
        // comes later.
        windowManager.stop();
        launch();
        EXPECT_TRUE(turnUntil([&] { return onlyTheStripShows(); })) << "the strip stands in for a missing tray";
        startTheTrayAgain(windowManager);
        EXPECT_TRUE(turnUntil([&] { return onlyTheIconShows(); })) << "the icon reaches a tray that came later";
    }

};

TEST_F(StatusItemX11, ARightClickWhileThePopoverIsShownOpensTheMenu) {
    expectARightClickOverThePopoverOpensTheMenu();
}

// A window manager's part, played by a client of the test's own on a bare
// server: it hears the requests sent to the root and the moves of the
// root's children, in the order the server sent them, and sets what a
// window manager sets.
class PlayedWindowManager {
public:
    PlayedWindowManager() : connection_(XcbConnection::forQtPlatform()) {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
        desktop_ = testing::internAtom(connection_->get(), "_NET_WM_DESKTOP");
    }

    // Set once this returns: the server takes each client's requests in
    // turn, and without the round trip a reading the keeper sends later
    // could still be taken first and see the value before.
    void set(xcb_window_t window, const char* property, std::uint32_t value) const {
        xcb_connection_t* c = connection_->get();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, testing::internAtom(c, property), XCB_ATOM_CARDINAL, 32,
                            1, &value);
        xcb::reply<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
    }

    void move(xcb_window_t window, QPoint to) const {
        const std::array<std::uint32_t, 2> position{static_cast<std::uint32_t>(to.x()),
                                                    static_cast<std::uint32_t>(to.y())};
        xcb_configure_window(connection_->get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position.data());
        xcb_flush(connection_->get());
    }

    // Reads what came, noting the desktops `window` was asked onto; true
    // once it was moved to `place`.
    bool heardMove(xcb_window_t window, QPoint place) {
        while (const xcb::Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection_->get())}) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(*event);
                if (message.window == window && message.type == desktop_) desktopsAsked.push_back(message.data.data32[0]);
            }
            if (type != XCB_CONFIGURE_NOTIFY) continue;
            const auto& configured = reinterpret_cast<const xcb_configure_notify_event_t&>(*event);
            if (configured.window == window && QPoint(configured.x, configured.y) == place) return true;
        }
        return false;
    }

    std::vector<std::uint32_t> desktopsAsked;

private:
    std::unique_ptr<XcbConnection> connection_;
    xcb_atom_t desktop_ = XCB_ATOM_NONE;
};

// A window manager answers the two requests that bring the strip back to
// every desktop (to the shown one, then to every one) one at a time. Seen on
// the shown desktop in between, the strip is only asked onto every desktop:
// asking for both again started the pair anew, and with fluxbox on a busy
// machine that went on for good.
TEST_F(StatusItemX11, TheStripSeenOnItsWayBackToEveryDesktopIsNotSentThroughTheShownOneAgain) {
    QWidget* strip = launchedStrip();
    ASSERT_NE(strip, nullptr);
    const xcb_window_t window = windowOf(*strip);
    const QPoint home = onRoot(window).topLeft();
    PlayedWindowManager windowManager;
    windowManager.set(root(), "_NET_CURRENT_DESKTOP", 0);
    // The desktops asked for once the strip was seen on `desktop` while
    // `shown` is the shown one: a move that the keeper undoes marks where it
    // has read everything before. Each reading of the strip's state may ask
    // again, and one made before a step may still be heard in it: each step
    // shows another desktop, set after the strip's, so that only a reading
    // of this step's state can ask for it.
    int moves = 0;
    const auto askedFor = [&](std::uint32_t desktop, std::uint32_t shown) {
        windowManager.heardMove(window, home);
        windowManager.desktopsAsked.clear();
        windowManager.set(window, "_NET_WM_DESKTOP", desktop);
        windowManager.set(root(), "_NET_CURRENT_DESKTOP", shown);
        windowManager.move(window, {300 + 10 * ++moves, 300});
        EXPECT_TRUE(turnUntil([&] { return windowManager.heardMove(window, home); })) << "moved back";
        return std::set<std::uint32_t>(windowManager.desktopsAsked.begin(), windowManager.desktopsAsked.end());
    };
    using Desktops = std::set<std::uint32_t>;

    EXPECT_EQ(askedFor(1, 0), (Desktops{0, kEveryDesktop})) << "sent away: to the shown desktop, then to every one";
    const Desktops onItsWayBack = askedFor(2, 2);
    EXPECT_FALSE(onItsWayBack.contains(2)) << "on its way back, seen on the shown desktop";
    EXPECT_TRUE(onItsWayBack.contains(kEveryDesktop)) << "on its way back";
    EXPECT_FALSE(askedFor(kEveryDesktop, 3).contains(3)) << "back";
    const Desktops sentAwayAgain = askedFor(1, 4);
    EXPECT_TRUE(sentAwayAgain.contains(4) && sentAwayAgain.contains(kEveryDesktop)) << "sent away again";
}

// A window manager's frame, played by a client of the test's own on a bare
// server, as openbox handles the strip now and then: the strip put into a
// frame at the screen's corner, then the frame moved to the strip's place
// without a word to the strip. Qt then keeps the corner as the strip's
// place for good, while the server has it where it was.
class PlayedFrame {
public:
    explicit PlayedFrame(xcb_window_t window) : connection_(XcbConnection::forQtPlatform()) {
        xcb_connection_t* c = connection_->get();
        const auto geometry =
            xcb::reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, window), xcb_get_geometry_reply);
        frame_ = xcb_generate_id(c);
        // The frame's own client, as a window manager, hears the strip's
        // requests to move and leaves them unanswered.
        const std::array<std::uint32_t, 2> values{1, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, frame_, connection_->root(), 0, 0, geometry ? geometry->width : 1,
                          geometry ? geometry->height : 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values.data());
        xcb_map_window(c, frame_);
        xcb_reparent_window(c, window, frame_, 1, 0);
        // Placed in the frame: Qt hears of it and reads the corner.
        const std::array<std::uint32_t, 2> corner{0, 0};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner.data());
        xcb_flush(c);
    }

    void moveTo(QPoint place) const {
        const std::array<std::uint32_t, 2> position{static_cast<std::uint32_t>(place.x()),
                                                    static_cast<std::uint32_t>(place.y())};
        xcb_configure_window(connection_->get(), frame_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position.data());
        xcb_flush(connection_->get());
    }

private:
    std::unique_ptr<XcbConnection> connection_;
    xcb_window_t frame_ = XCB_WINDOW_NONE;
};

// The tooltip QToolTip shows, or null.
QWidget* shownToolTip() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (std::string(widget->metaObject()->className()) == "QTipLabel" && widget->isVisible()) return widget;
    }
    return nullptr;
}

// The popover, the notice and the menu's right click go by where the server
// has the strip, not by the corner Qt was left with.
TEST_F(StatusItemX11, WhereQtLostTrackOfTheFramedStripThePopoverStillOpensUnderIt) {
    QWidget* strip = launchedStrip();
    ASSERT_NE(strip, nullptr);
    const xcb_window_t stripWindow = windowOf(*strip);
    const QRect home = onRoot(stripWindow);
    const PlayedFrame frame(stripWindow);
    ASSERT_TRUE(turnUntil([&] { return strip->pos() == QPoint(0, 0); })) << "Qt reads the frame's corner";
    frame.moveTo(home.topLeft());
    ASSERT_TRUE(turnUntil([&] { return onRoot(stripWindow) == home && viewable(stripWindow); }))
        << "the frame is moved to the strip's place";
    ASSERT_EQ(strip->pos(), QPoint(0, 0)) << "Qt's idea of the strip is stale";

    delegate->statusItem()->showMessage("Quorvane", "notice");
    ASSERT_TRUE(turnUntil([] { return shownToolTip() != nullptr; }));
    // Where Qt put it: no window manager moves a tooltip.
    const QRect notice = shownToolTip()->geometry();
    EXPECT_GT(notice.top(), home.bottom()) << "a notice under the strip";
    EXPECT_GT(notice.left(), QGuiApplication::primaryScreen()->geometry().center().x())
        << "beside the strip at x " << home.left() << ", not at " << notice.x();

    const QPoint picture(home.left() + home.height() / 2, home.center().y());
    click(picture, kLeft);
    ASSERT_TRUE(turnUntil([] { return visibleTopLevel("popover") != nullptr; })) << "a left click opens the popover";
    const QRect popover = onRoot(windowOf(*visibleTopLevel("popover")));
    EXPECT_EQ(popover.top(), home.bottom() + 1) << "under the strip, not at y " << popover.y();
    EXPECT_TRUE(popover.left() <= picture.x() && picture.x() <= popover.right())
        << "under the picture at x " << picture.x() << ", not at " << popover.left() << " to " << popover.right();

    click(picture, kRight);
    EXPECT_TRUE(turnUntil([] { return visibleTopLevel("statusMenu") != nullptr; }))
        << "a right click on the strip over the shown popover opens the menu";
}

// A top bar of another client's on a bare server, which publishes no work
// area: a dock along the top edge of the screen that reserves its band.
class TopBar {
public:
    explicit TopBar(std::uint16_t height) : connection_(XcbConnection::forQtPlatform()) {
        xcb_connection_t* c = connection_->get();
        window_ = xcb_generate_id(c);
        const std::uint32_t background = 0x336699;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection_->root(), 0, 0, width(), height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
        const xcb_atom_t dock = testing::internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, testing::internAtom(c, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        reserve(height);
        xcb_map_window(c, window_);
        sync();
    }

    // The bar grows to `height` and reserves it.
    void reserve(std::uint16_t height) const {
        xcb_connection_t* c = connection_->get();
        const std::uint32_t size = height;
        xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_HEIGHT, &size);
        const std::array<std::uint32_t, 12> band{0, 0, height, 0, 0, 0, 0, 0, 0, width() - 1U, 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, testing::internAtom(c, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, band.size(), band.data());
        sync();
    }

    void hide() const {
        xcb_unmap_window(connection_->get(), window_);
        sync();
    }

private:
    static std::uint16_t width() {
        return static_cast<std::uint16_t>(QGuiApplication::primaryScreen()->geometry().width());
    }

    void sync() const {
        xcb_connection_t* c = connection_->get();
        xcb::reply<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
    }

    std::unique_ptr<XcbConnection> connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

// No window manager publishes a work area here, so Qt takes the whole
// screen as free: the strip is kept under a top bar by the bar's own band,
// follows it when it grows and takes the top again once it goes; its own
// band moves with it.
TEST_F(StatusItemX11, WhereNoWorkAreaIsPublishedTheStripKeepsClearOfATopBar) {
    const TopBar bar(30);
    QWidget* strip = launchedStrip();
    ASSERT_NE(strip, nullptr);
    const xcb_window_t window = windowOf(*strip);
    const int screenRight = QGuiApplication::primaryScreen()->geometry().right();
    const auto at = [&](int top) {
        const QRect shown = onRoot(window);
        const std::vector<std::uint32_t> band = cardinals(window, "_NET_WM_STRUT_PARTIAL");
        return shown.top() == top && shown.right() == screenRight && band.size() == 12 &&
               band[2] == static_cast<std::uint32_t>(shown.bottom() + 1);
    };
    EXPECT_TRUE(turnUntil([&] { return at(30); }))
        << "under the bar, not over its right end: at y " << onRoot(window).y();
    EXPECT_TRUE(outOfTaskLists(window)) << "marked out of task lists where no window manager runs";

    bar.reserve(44);
    EXPECT_TRUE(turnUntil([&] { return at(44); })) << "under the grown bar: at y " << onRoot(window).y();
    bar.hide();
    EXPECT_TRUE(turnUntil([&] { return at(0); })) << "at the top once the bar is gone: at y " << onRoot(window).y();
}

template <testing::WindowManagerKind Kind>
using StatusItemUnder = testing::WithWindowManager<StatusItemX11, Kind>;

class StatusItemOpenboxX11 : public StatusItemUnder<testing::WindowManagerKind::Openbox> {};

TEST_F(StatusItemOpenboxX11, ARightClickWhileThePopoverIsShownOpensTheMenu) {
    expectARightClickOverThePopoverOpensTheMenu();
}

TEST_F(StatusItemOpenboxX11, TheStripStaysOnEveryDesktopAtItsPlaceWhateverIsAskedOfIt) { expectTheStripIsKept(); }

// With a tray in its taskbar: the strip is the app's own choice here, as
// where the tray is turned off.
class StatusItemIcewmX11 : public StatusItemUnder<testing::WindowManagerKind::Icewm> {};

// Icewm still maximises windows over the strip's band, strut or not.
TEST_F(StatusItemIcewmX11, TheStripStaysOnEveryDesktopAtItsPlaceWhateverIsAskedOfIt) { expectTheStripIsKept(false); }

TEST_F(StatusItemIcewmX11, TheTrayIconOpensThePopoverAboveItAndTheStripStandsInWhileTheTrayIsGone) {
    expectTheTrayIconAtTheBottomAndTheStripInItsStead(*windowManager_);
}

class StatusItemFluxboxX11 : public StatusItemUnder<testing::WindowManagerKind::Fluxbox> {};

TEST_F(StatusItemFluxboxX11, TheStripStaysOnEveryDesktopAtItsPlaceWhateverIsAskedOfIt) { expectTheStripIsKept(); }

TEST_F(StatusItemFluxboxX11, TheTrayIconOpensThePopoverAboveItAndTheStripStandsInWhileTheTrayIsGone) {
    expectTheTrayIconAtTheBottomAndTheStripInItsStead(*windowManager_);
}

class StatusItemXfwm4X11 : public StatusItemUnder<testing::WindowManagerKind::Xfwm4> {};

// A window manager that held the tray ends it two seconds before itself and
// drops the strip's map request meanwhile; then openbox starts.
class StatusItemAfterTheTrayOwnerX11 : public StatusItemX11 {};

TEST_F(StatusItemAfterTheTrayOwnerX11, TheStripShowsOnceTheWindowManagerThatDroppedItsMapRequestEnds) {
    testing::StandInWindowManager ending;
    ASSERT_TRUE(ending.ready()) << "the stand-in window manager holds the screen and the tray";
    preferTray = true;
    launch();
    EXPECT_EQ(visibleTopLevel("statusStrip"), nullptr) << "no strip while a tray runs";

    ending.end();
    QWidget* strip = nullptr;
    ASSERT_TRUE(turnUntil([&] {
        strip = visibleTopLevel("statusStrip");
        return strip != nullptr && ending.droppedMapRequestOf(windowOf(*strip));
    })) << "the strip stands in for the tray, and its map request is dropped";
    ending.waitForExit();

    const testing::WindowManager next(testing::WindowManagerKind::Openbox);
    ASSERT_TRUE(testing::waitUntilManaged(connection(), root())) << "openbox starts";
    EXPECT_TRUE(turnUntil([&] { return strip->isVisible() && viewable(windowOf(*strip)); }, std::chrono::seconds(5)))
        << "the strip is on screen within five seconds of the next window manager";
}

TEST_F(StatusItemXfwm4X11, TheStripStaysOnEveryDesktopAtItsPlaceWhateverIsAskedOfIt) { expectTheStripIsKept(); }

class StatusItemI3X11 : public StatusItemUnder<testing::WindowManagerKind::I3> {};

TEST_F(StatusItemI3X11, TheTrayIconOpensThePopoverAboveItAndTheStripStandsInWhileTheTrayIsGone) {
    expectTheTrayIconAtTheBottomAndTheStripInItsStead(*windowManager_);
}

class StatusItemI3NoTrayX11 : public StatusItemUnder<testing::WindowManagerKind::I3NoTray> {};

TEST_F(StatusItemI3NoTrayX11, ThePopoverOpensUnderThePictureClickedOnTheStrip) {
    expectThePopoverUnderThePictureClicked();
}

} // namespace
} // namespace qvn
