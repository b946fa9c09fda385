// The glass window buttons offscreen, alone and hosted by the dashboard
// window with the kit's macOS 26 test forced either way.

#include "Shell/AppDelegateFixture.hpp"

#include "QuorvaneApp/Shell/DashboardWindow.hpp"
#include "QuorvaneApp/Views/Kit/GlassTrafficLights.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace qvn {
namespace {

using K = TrafficLightKind;

struct Counts {
    int close = 0;
    int minimize = 0;
    int zoom = 0;
};

// The callbacks hold references to the counts, so the Counts object must outlive the buttons. The
// tests declare it first, and locals are destroyed in reverse order.
GlassTrafficLights::Actions counting(Counts& counts) {
    return {[&counts] { ++counts.close; }, [&counts] { ++counts.minimize; }, [&counts] { ++counts.zoom; }};
}

// grab is not const, hence the cast. It renders the widget into a picture without the widget
// having to be shown.
QImage grabOf(const QAbstractButton& button) { return const_cast<QAbstractButton&>(button).grab().toImage(); }

TEST(GlassTrafficLights, WithMinimiseHoveredOnlyItsCircleShowsASymbol) {
    Counts counts;
    GlassTrafficLights lights(counting(counts));
    setKitEnvironment(lights, {false, false, true, false});
    lights.showAsKeyWindow(true);
    std::vector<QImage> plain;
    // Pictures taken before any hover serve as the reference: index 0 is close, 1 is minimise and
    // 2 is zoom.
    for (const K kind : {K::close, K::minimize, K::zoom}) plain.push_back(grabOf(lights.button(kind)));

    // The pointer enters minimise as a window system would report it.
    QEnterEvent enter(QPointF(6, 6), QPointF(6, 6), QPointF(6, 6));
    // sendEvent delivers the event before it returns, so the hover state can be read at once.
    QApplication::sendEvent(&lights.button(K::minimize), &enter);

    ASSERT_EQ(lights.hovered(), K::minimize);
    EXPECT_EQ(grabOf(lights.button(K::close)), plain[0]);
    EXPECT_NE(grabOf(lights.button(K::minimize)), plain[1]);
    EXPECT_EQ(grabOf(lights.button(K::zoom)), plain[2]);
    // The symbol is dark, at the centre.
    EXPECT_LT(grabOf(lights.button(K::minimize)).pixelColor(6, 6).lightness(), plain[1].pixelColor(6, 6).lightness());

    QEvent leave(QEvent::Leave);
    // Leaving must clear the hover and bring back exactly the picture taken at the start.
    QApplication::sendEvent(&lights.button(K::minimize), &leave);
    EXPECT_EQ(lights.hovered(), std::nullopt);
    EXPECT_EQ(grabOf(lights.button(K::minimize)), plain[1]);
}

// Each button is a 13 by 13 square with a circle of radius 6.5 in it. The centre of pixel (1, 1)
// lies about 7.1 from the middle and that of (12, 12) about 8.5, so both miss the circle, while
// (6, 6) is its middle. Of the four clicks two may count.
TEST(GlassTrafficLights, AClickCountsAtTheCircleButNotInItsSquaresCorner) {
    Counts counts;
    GlassTrafficLights lights(counting(counts));
    QTest::mouseClick(&lights.button(K::close), Qt::LeftButton, {}, QPoint(6, 6));
    // QTest reads (0, 0) as the centre; (1, 1) is the pixel inside the corner.
    QTest::mouseClick(&lights.button(K::minimize), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(&lights.button(K::zoom), Qt::LeftButton, {}, QPoint(12, 12));
    QTest::mouseClick(&lights.button(K::zoom), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(counts.close, 1);
    EXPECT_EQ(counts.minimize, 0);
    EXPECT_EQ(counts.zoom, 1);
}

TEST(GlassTrafficLights, TheButtonsSitLeftToRightWithTheirTextsAsWritten) {
    GlassTrafficLights lights({});
    EXPECT_EQ(lights.size(), QSize(76, 28));
    const std::vector<std::pair<K, QString>> expected{{K::close, "Close"}, {K::minimize, "Minimise"},
                                                      {K::zoom, "Enter Full Screen"}};
    // The left edges are 8, 29 and 50: each step of 21 is a 13 wide button and a gap of 8.
    int x = 8;
    for (const auto& [kind, text] : expected) {
        EXPECT_EQ(lights.button(kind).geometry(), QRect(x, 7, 13, 13));
        EXPECT_EQ(lights.button(kind).toolTip(), text);
        EXPECT_EQ(lights.button(kind).accessibleName(), text);
        x += 21;
    }
}

// Builds dashboard windows with the glass test forced on or off, and counts how often they report
// being closed.
class DashboardGlassButtons : public ::testing::Test {
protected:
    // The same systemGlass value goes into the content's kit environment and into the title button
    // settings, so the two agree in each test.
    std::unique_ptr<DashboardWindow> window(bool systemGlass, bool reduceTransparency = false) {
        auto* content = new QWidget;
        // The dashboard's root with low motion on, as under Low Power.
        setKitEnvironment(*content, {true, false, systemGlass, false});
        DashboardWindow::Events events;
        // The callback captures the fixture. Each test keeps its window in a local variable, so
        // the window is gone before the fixture is.
        events.closed = [this] { ++closed; };
        return std::make_unique<DashboardWindow>(content, "Quorvane", std::move(events),
                                                 DashboardTitleButtons{systemGlass, [reduceTransparency] {
                                                                           // The window asks for this value through a callback.
                                                                           // It is captured by copy because the parameter ends
                                                                           // when this method returns.
                                                                           return reduceTransparency;
                                                                       }});
    }

    int closed = 0;
};

// With the glass test off there is no button widget at all, and the window flags leave the title
// bar to the window manager.
TEST_F(DashboardGlassButtons, WithoutTheTestTheWindowKeepsTheWindowManagersButtons) {
    const auto dashboard = window(false);
    EXPECT_EQ(dashboard->glassButtons(), nullptr);
    EXPECT_FALSE(dashboard->windowFlags() & Qt::CustomizeWindowHint);
}

TEST_F(DashboardGlassButtons, WithTheTestTheyTakeTheTopLeftOutsideTheContentsLowMotion) {
    const auto dashboard = window(true);
    dashboard->show();
    GlassTrafficLights* lights = dashboard->glassButtons();
    ASSERT_NE(lights, nullptr);
    // The buttons are children of the window, not of the content, so the low motion set on the
    // content's tree does not apply to them.
    EXPECT_EQ(lights->parentWidget(), dashboard.get());
    EXPECT_EQ(lights->geometry(), QRect(0, 0, 76, 28));
    EXPECT_TRUE(lights->isVisible());
    const Qt::WindowFlags flags = dashboard->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // Once CustomizeWindowHint is set, Qt asks the window manager just for the buttons whose hints
    // are present. With these three absent, no second set appears beside the glass one.
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(trafficLightsUseGlass(kitEnvironment(*lights))) << "the content's low motion reached them";

    QTest::mouseClick(&lights->button(K::close), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_FALSE(dashboard->isVisible());
    // One click on close both hides the window and reports closed, exactly once.
    EXPECT_EQ(closed, 1);
}

// Reduce transparency does not remove the buttons. They stay in place and change to the look
// without glass.
TEST_F(DashboardGlassButtons, UnderReduceTransparencyTheyAreFlat) {
    const auto dashboard = window(true, true);
    dashboard->show();
    ASSERT_NE(dashboard->glassButtons(), nullptr);
    EXPECT_FALSE(trafficLightsUseGlass(kitEnvironment(*dashboard->glassButtons())));
}

TEST_F(DashboardGlassButtons, ZoomEntersFullScreenAndKeepsItsTooltip) {
    const auto dashboard = window(true);
    dashboard->show();
    QAbstractButton& zoom = dashboard->glassButtons()->button(K::zoom);
    QTest::mouseClick(&zoom, Qt::LeftButton, {}, QPoint(6, 6));
    // The window system may apply full screen some time after the click, so the state is polled
    // for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->isFullScreen(); }, 5000));
    EXPECT_EQ(zoom.toolTip(), "Enter Full Screen");
    // The same button leaves full screen again, although its tooltip still reads as it did for
    // entering.
    QTest::mouseClick(&zoom, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dashboard->isFullScreen(); }, 5000));
}

class DelegateGlassButtons : public testing::AppDelegateFixture {};

// Nothing is forced here: the whole app is launched by the fixture, and its own check of the
// system must come out against glass buttons.
TEST_F(DelegateGlassButtons, OnThisSystemTheDashboardHasNoGlassButtons) {
    launch();
    ASSERT_NE(delegate->dashboard(), nullptr);
    EXPECT_EQ(delegate->dashboard()->glassButtons(), nullptr);
    EXPECT_FALSE(delegate->dashboard()->windowFlags() & Qt::CustomizeWindowHint);
}

} // namespace
} // namespace qvn
