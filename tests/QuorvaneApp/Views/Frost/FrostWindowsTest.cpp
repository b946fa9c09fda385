// The ice window and the Unfreeze pill as a user meets them, drawn on the
// offscreen platform: what shows where, the badge, the window settings
// that keep both out of the way, the pill's hover and click, and the melt's
// one completion, timed on a manual executor; and, on a real X server, the
// ice window's shape.

#include "Views/Frost/ExecutorAnimationDriver.hpp"
#include "QuorvaneApp/Views/Frost/FrostPillPanel.hpp"
#include "QuorvaneApp/Views/Frost/FrostWindow.hpp"
#include "support/ProcessWait.hpp"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// Renders into a cleared image with DrawChildren alone, leaving out the window background, so a
// pixel's alpha comes only from what the widget and its children paint. Tests can then read zero
// alpha as "nothing drawn here".
QImage drawn(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A shown 400 × 300 ice window whose view is set up before show() and appears without animation,
// so its final look can be drawn at once.
struct IceWindow {
    explicit IceWindow(std::vector<Rect> visible, bool hintWanted = false, bool compositing = true)
        : window(QRect(0, 0, 400, 300), FrostEffect::frost, compositing) {
        window.view().setVisibleRects(std::move(visible));
        window.view().setHintWanted(hintWanted);
        window.view().appear(FrostAnimation::none);
        window.show();
    }
    FrostWindow window;
};

TEST(FrostIceView, ShowsTintedIceOnlyOnTheVisiblePartAndShapesTheWindowToIt) {
    IceWindow ice({{0, 0, 200, 300}});
    const QImage image = drawn(ice.window.view());
    int clearRight = 0;
    int tintedLeft = 0;
    for (int y = 0; y < 300; y += 7) {
        for (int x = 0; x < 400; x += 7) {
            const QRgb pixel = image.pixel(x, y);
            if (x >= 200) clearRight += qAlpha(pixel) == 0;
            // Ice counts as tinted where something is painted and blue outweighs red.
            if (x < 200) tintedLeft += qAlpha(pixel) > 0 && qBlue(pixel) > qRed(pixel);
        }
    }
    // The step of 7 samples y at 0 to 294, which is 43 rows, and x at 0 to 196 on the left and 203
    // to 399 on the right, which is 29 columns each. Equality therefore means that each sampled
    // pixel passes.
    EXPECT_EQ(clearRight, 29 * 43);
    EXPECT_EQ(tintedLeft, 29 * 43);
    EXPECT_EQ(ice.window.mask(), QRegion(0, 0, 200, 300));
}

TEST(FrostIceView, AWindowWithNothingVisibleShowsNothingAndAWholeOneIsUnmaskedToItsEdges) {
    IceWindow hidden({});
    EXPECT_FALSE(hidden.window.mask().intersects(QRect(0, 0, 400, 300)));
    // Fractional edges must not cost a pixel at the border: 0.4 and 0.3 end up at 0, and the far
    // edges at 400 and 300.
    IceWindow whole({{0.4, 0.3, 399.4, 299.5}});
    EXPECT_EQ(whole.window.mask(), QRegion(0, 0, 400, 300));
}

TEST(FrostIceView, DrawsTheBadgeOnlyWhenTheHintIsWanted) {
    // The badge of a 400 × 300 view lies at (50, 24) with size 300 × 56.
    for (const bool wanted : {false, true}) {
        IceWindow ice({{0, 0, 400, 300}}, wanted);
        const QImage image = drawn(ice.window.view());
        // This point is 6 pixels in from the badge's corner at (50, 24). The other probe, at y
        // 200, is well below the badge's end at 24 + 56 = 80, so it sees ice alone with or without
        // the badge.
        const QRgb inBadge = image.pixel(56, 30);
        EXPECT_EQ(qAlpha(inBadge) > 200, wanted) << "alpha " << qAlpha(inBadge);
        EXPECT_LT(qAlpha(image.pixel(200, 200)), 200);
    }
}

TEST(FrostIceView, WithoutACompositorTheMeltsHoleIsCutFromTheWindowShape) {
    for (const bool compositing : {true, false}) {
        ManualExecutor executor;
        // Installed before the window exists, so the melt takes its time from the executor. Being
        // declared earlier, it also outlives the window.
        ExecutorAnimationDriver driver(executor);
        IceWindow ice({{0, 0, 400, 300}}, false, compositing);
        ice.window.view().melt({200, 150}, {});
        driver.runFor(300ms);
        // The melt starts at the centre. With a compositor the mask keeps that point, and without
        // one the shape itself loses it, while the corner at (2, 2) is still covered at this time.
        EXPECT_EQ(ice.window.mask().contains(QPoint(200, 150)), compositing);
        EXPECT_TRUE(ice.window.mask().contains(QPoint(2, 2)));
    }
}

TEST(FrostIceView, AMeltCompletesOnceAfterTheFadeAndTheShardsHaveFinished) {
    ManualExecutor executor;
    ExecutorAnimationDriver driver(executor);
    IceWindow ice({{0, 0, 400, 300}});
    int completions = 0;
    ice.window.view().melt({75, 32}, [&completions] { ++completions; });
    // runFor() moves in whole 16 ms frames, so 950 ms becomes 60 frames or 960 ms, still short of
    // the second. The next 150 ms take 10 more frames and end at 1120 ms, past it.
    driver.runFor(950ms);
    EXPECT_EQ(completions, 0) << "the fade lasts a second";
    driver.runFor(150ms);
    EXPECT_EQ(completions, 1);
    driver.runFor(1s);
    EXPECT_EQ(completions, 1);
    // The ice is gone, and a second melt completes at once.
    const QImage image = drawn(ice.window.view());
    EXPECT_EQ(qAlpha(image.pixel(200, 150)), 0);
    // The driver does not run after this call, so the second completion has to come from within
    // melt() itself.
    ice.window.view().melt({0, 0}, [&completions] { ++completions; });
    EXPECT_EQ(completions, 2);
}

TEST(FrostWindows, StayOutOfTheWayOfWindowManagerAndFocusAndOnlyThePillTakesThePointer) {
    FrostWindow ice(QRect(0, 0, 100, 100), FrostEffect::frost, true);
    FrostPillPanel pill;
    for (QWidget* window : std::initializer_list<QWidget*>{&ice, &pill}) {
        const Qt::WindowFlags flags = window->windowFlags();
        for (const Qt::WindowType flag : {Qt::X11BypassWindowManagerHint, Qt::FramelessWindowHint,
                                          Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus}) {
            EXPECT_TRUE(flags.testFlag(flag)) << flag;
        }
        // The ice must let clicks pass to the window beneath, whereas the pill has to receive
        // them.
        EXPECT_EQ(flags.testFlag(Qt::WindowTransparentForInput), window == &ice);
        EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
        // Closing must not delete either widget, since their owner does that; here both live on
        // the stack.
        EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
    }
    EXPECT_EQ(pill.size(), QSize(150, 36));
    EXPECT_FALSE(pill.mask().contains(QPoint(0, 0))) << "the capsule's rounded end";
    EXPECT_TRUE(pill.mask().contains(QPoint(75, 18)));
}

TEST(FrostUnfreezeButton, RedrawsItsOutlineHoveredOnEnterAndNormalOnLeave) {
    FrostPillPanel pill;
    FrostUnfreezeButton& button = pill.button();
    EXPECT_EQ(button.toolTip(), "Unfreeze this app and melt the ice");
    EXPECT_EQ(button.accessibleName(), "Unfreeze");
    const QImage normal = drawn(button);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // The enter and leave events are sent by hand, so the hover state does not depend on where a
    // pointer happens to be.
    QCoreApplication::sendEvent(&button, &enter);
    const QImage hovered = drawn(button);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    const QImage left = drawn(button);
    // On the outline, left of the title: brighter when hovered.
    const QPoint outline(20, 1);
    EXPECT_GT(qAlpha(hovered.pixel(outline)) + qBlue(hovered.pixel(outline)),
              qAlpha(normal.pixel(outline)) + qBlue(normal.pixel(outline)));
    // Leaving must bring back the same image pixel for pixel, with no trace of the hover.
    EXPECT_EQ(left, normal);
}

TEST(FrostUnfreezeButton, FiresItsActionOnlyWhileItsOwnerLives) {
    FrostUnfreezeButton button;
    button.fire(); // no action: nothing

    int fired = 0;
    auto owner = std::make_shared<int>(7);
    // The action receives the owner's value, so one click adds 7. The button must not keep the
    // owner alive: after reset() a click adds nothing, and the sum stays at 7 instead of reaching
    // 14.
    button.setAction<int>(owner, [&fired](int& held) { fired += held; });
    button.click();
    EXPECT_EQ(fired, 7);
    owner.reset();
    button.click();
    EXPECT_EQ(fired, 7);
}

} // namespace
} // namespace qvn

namespace qvn {
namespace {

// On a real X server without a compositor: the window beneath shows where
// the ice window's shape leaves it out, and the ice lands where it is
// placed, since no window manager moves it.
class FrostWindowsX11 : public ::testing::Test {
protected:
    // Paints and grabs until `holds`; only a hang runs out of time.
    static QImage screenUntil(const std::function<bool(const QImage&)>& holds) {
        QImage screen;
        const auto paintAndGrab = [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        };
        // A first grab is made before waiting, so `holds` is given a real screen image from its
        // first call.
        paintAndGrab();
        testing::stepUntil([&] { return holds(screen); }, [&] {
            QThread::msleep(20);
            paintAndGrab();
        });
        // The last grab is saved and returned without a check of its own here, so the caller has
        // to assert on the image.
        std::filesystem::create_directories(QVN_TEST_OUTPUT_DIR);
        screen.save(QVN_TEST_OUTPUT_DIR "/frost-windows-x11.png");
        return screen;
    }
};

TEST_F(FrostWindowsX11, TheWindowBeneathShowsWhereTheIcesShapeLeavesItOut) {
    QWidget beneath;
    beneath.setGeometry(100, 100, 400, 300);
    beneath.setAutoFillBackground(true);
    beneath.setPalette(QPalette(Qt::red));
    beneath.show();
    FrostWindow ice(QRect(100, 100, 400, 300), FrostEffect::frost, false);
    // The rectangle is relative to the ice window at (100, 100), so the ice covers x 100 to 299
    // and y 100 to 399 on the screen. (299, 399) is its last pixel, and (301, 250) lies just
    // outside.
    ice.view().setVisibleRects({{0, 0, 200, 300}});
    ice.view().appear(FrostAnimation::none);
    ice.show();
    ice.raise();
    const auto red = [](const QImage& screen, int x, int y) { return screen.pixelColor(x, y) == QColor(Qt::red); };
    const QImage screen = screenUntil([&red](const QImage& image) {
        // Red on the right shows that the lower window is painted, and no red on the left shows
        // that the ice covers it. Either one alone could hold before both windows are up.
        return red(image, 450, 250) && !red(image, 150, 250) && !red(image, 299, 399);
    });
    EXPECT_TRUE(red(screen, 450, 250)) << "right of the visible part: the window beneath";
    EXPECT_TRUE(red(screen, 301, 250));
    EXPECT_FALSE(red(screen, 150, 250)) << "the visible part: ice";
    EXPECT_FALSE(red(screen, 299, 399));
}

} // namespace
} // namespace qvn
