// The frost overlay's Qt surfaces: where their windows land and what the
// pill's click reaches.

#include "QuorvaneApp/Views/Frost/QtFrostSurfaces.hpp"

#include "QVNCore/Services/FrostGeometry.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace qvn {
namespace {

TEST(QtFrostSurfaces, WindowsLandWhereTheWindowListPutTheirWindows) {
    constexpr double primaryHeight = 900;
    const Rect listed{100, 50, 600, 400};
    QtFrostSurfaceFactory factory(true);
    std::vector<QWidget*> made;
    factory.setMade([&](QWidget& window) { made.push_back(&window); });

    // The ice is made before the pill, so the callback stores its window at index 0 and the pill's
    // at index 1.
    auto ice = factory.makeIce(FrostGeometry::appKitFrame(listed, primaryHeight), primaryHeight, FrostEffect::frost);
    auto pill = factory.makePill();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->geometry(), QRect(100, 50, 600, 400));
    // Making the ice leaves its window hidden; orderFront shows it.
    EXPECT_FALSE(made[0]->isVisible());
    ice->orderFront();
    EXPECT_TRUE(made[0]->isVisible());

    pill->setFrame({110, 756, 150, 36}, primaryHeight);
    // The pill's frame counts y from the bottom of the screen and Qt from the top: 900 - 756 - 36
    // puts its top edge at 108.
    EXPECT_EQ(made[1]->geometry(), QRect(110, 900 - 756 - 36, 150, 36));
}

TEST(QtFrostSurfaces, ThePillsClickRunsItsActionOnlyWhileTheSurfaceLives) {
    QtFrostSurfaceFactory factory(true);
    QWidget* window = nullptr;
    factory.setMade([&](QWidget& made) { window = &made; });
    auto pill = factory.makePill();
    int clicks = 0;
    pill->setAction([&] { ++clicks; });
    auto* button = window->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(clicks, 1);

    // The window outlives its surface until the deferred delete runs, so the button pointer is
    // still valid for the next click, which must no longer reach the action.
    pill.reset(); // the window itself goes from the event loop
    button->click();
    EXPECT_EQ(clicks, 1);
    // Runs the pending deletion now, since no event loop follows in this test. The window and
    // button pointers dangle afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace qvn
