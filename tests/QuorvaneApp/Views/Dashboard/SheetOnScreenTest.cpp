// Sheets over a dashboard that i3 tiles 500 high at the top of the screen:
// i3 publishes no work area and names no frame extents, and draws the
// title bar of a floating sheet in a window of its own above the content.
// The sheet's whole frame, title bar included, stays on the screen, as the
// server has it.

#include "Shell/AppOnX11Fixture.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "TestWindows.hpp"

#include <QApplication>
#include <QDialog>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace qvn {
namespace {

QDialog* openSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

class SheetOnScreenX11 : public testing::AppOnX11Fixture {
protected:
    xcb_window_t id(const QWidget& window) const { return static_cast<xcb_window_t>(window.winId()); }

    // A window's place in root coordinates, as the server has it: `window`
    // itself, or the root's child that holds it.
    QRect onScreen(xcb_window_t window) const {
        xcb_connection_t* c = desktop_->connection();
        const auto geometry =
            xcb::reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, window), xcb_get_geometry_reply);
        const auto origin = xcb::reply<xcb_translate_coordinates_reply_t>(
            c, xcb_translate_coordinates(c, window, desktop_->root(), 0, 0), xcb_translate_coordinates_reply);
        if (!geometry || !origin) return {};
        return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    }
    QRect frameOf(const QWidget& window) const {
        return onScreen(testing::rootChildOf(desktop_->connection(), id(window)));
    }
    QRect contentOf(const QWidget& window) const { return onScreen(id(window)); }

    std::string where(const QWidget& sheet) const {
        std::ostringstream text;
        for (const QWidget* window : {&sheet, static_cast<const QWidget*>(delegate->dashboard())}) {
            const QRect frame = frameOf(*window);
            const QRect content = contentOf(*window);
            text << window->winId() << ": frame " << frame.x() << ", " << frame.y() << ", " << frame.width() << " x "
                 << frame.height() << ", content " << content.x() << ", " << content.y() << ", " << content.width()
                 << " x " << content.height() << "; ";
        }
        return text.str();
    }
};

class SheetOnScreenI3X11 : public testing::WithWindowManager<SheetOnScreenX11, testing::WindowManagerKind::I3NoTray> {};

// The Backpack settings, opened at launch, follow the dashboard as it is
// tiled anew; the feedback sheet opens over it once it is.
TEST_F(SheetOnScreenI3X11, ASheetOverADashboardTiled500HighKeepsItsTitleBarOnTheScreen) {
    launch({{"QVN_SKIP_SETUP", "1"}, {"QVN_SMOKE_TAB", "Timer"}, {"QVN_SMOKE_SHEET", "backpack"}});
    const QRect screen = onScreen(desktop_->root());
    // Tiled over the whole width, under the app's strip, which i3 keeps
    // as a dock.
    ASSERT_TRUE(turnUntil([&] {
        return delegate->dashboard() && frameOf(*delegate->dashboard()).width() == screen.width() && openSheet();
    }));
    const QWidget& dashboard = *delegate->dashboard();
    const int tiledHeight = frameOf(dashboard).height();
    // Another window tiled under the dashboard, which then takes 500.
    ASSERT_TRUE(windowManager_->i3Command("[id=" + std::to_string(id(dashboard)) + "] split vertical"));
    const testing::TestWindowApp below(home(), {"0,0,300,200,3333cc"});
    ASSERT_TRUE(turnUntil([&] { return frameOf(dashboard).height() < tiledHeight; }));
    ASSERT_TRUE(windowManager_->i3Command("[id=" + std::to_string(id(dashboard)) + "] resize set height 500 px"));
    ASSERT_TRUE(turnUntil([&] { return frameOf(dashboard).height() == 500; })) << where(dashboard);

    const auto expectWholeFrameOnScreen = [&](QDialog& sheet) {
        // Floating under a title bar of i3's, and so tall that, centred on
        // the dashboard's content, the title bar would be above the screen.
        ASSERT_TRUE(turnUntil([&] { return contentOf(sheet).top() > frameOf(sheet).top(); })) << where(sheet);
        const int titleBar = contentOf(sheet).top() - frameOf(sheet).top();
        ASSERT_GT(contentOf(sheet).height() / 2 + titleBar, contentOf(dashboard).center().y() - screen.top())
            << where(sheet);
        EXPECT_TRUE(turnUntil([&] { return screen.contains(frameOf(sheet)) && frameOf(sheet).top() == screen.top(); }))
            << where(sheet);
        EXPECT_LE(std::abs(contentOf(sheet).center().x() - contentOf(dashboard).center().x()), 1) << where(sheet);
        sheet.reject();
        ASSERT_TRUE(turnUntil([] { return openSheet() == nullptr; }));
    };
    {
        SCOPED_TRACE("Backpack settings");
        expectWholeFrameOnScreen(*openSheet());
    }
    SCOPED_TRACE("feedback");
    delegate->state().dashboard().showFeedback();
    ASSERT_TRUE(turnUntil([] { return openSheet() != nullptr; }));
    expectWholeFrameOnScreen(*openSheet());
}

} // namespace
} // namespace qvn
