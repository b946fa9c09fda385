// The segmented control offscreen: clicks, the sliding capsule, captions
// that do not fit, the two sizes and what a screen reader hears.

#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QuorvaneApp/Views/Kit/SegmentButton.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <QAccessible>
#include <QFontMetrics>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qvn {
namespace {

using Options = std::vector<std::string>;

// The callback given to onChosen() captures this, so a Picker must stay where it was built. The
// window is declared ahead of the control because members are initialised in that order and the
// control's constructor takes window.get(). Each test builds its own Picker, sets a value, clicks
// and then compares chosen with the capsule.
struct Picker {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    LiquidSegmentedControl<std::string> control;
    std::vector<std::string> chosen;

    explicit Picker(Options options, bool compact = false, int width = 300)
        : control(std::move(options), [](const std::string& option) { return uiKey(option); }, compact,
                  window.get()) {
        control.onChosen([this](const std::string& option) { chosen.push_back(option); });
        // With the default width of 300 the window is 320 wide, which leaves 10 pixels on either
        // side of the control. The height is the control's own size hint, so the tests that
        // compare heights measure its font and padding and not a number given here.
        window->resize(width + 20, 80);
        control.widget()->setGeometry(10, 10, width, control.widget()->sizeHint().height());
        window->show();
    }

    SegmentedControl& widget() const { return *control.widget(); }
    // Compared directly with capsuleRect(), which works only while both are measured from the same
    // origin: geometry() is relative to the segment's parent, not to the segment.
    QRectF segmentRect(std::size_t index) const { return widget().segment(index).geometry(); }
    void click(std::size_t index) {
        // The centre comes from rect(), in the segment's own coordinates, which is what
        // mouseClick() expects for the widget it is given.
        QTest::mouseClick(&widget().segment(index), Qt::LeftButton, {}, widget().segment(index).rect().center());
    }
};

TEST(SegmentedControl, ClickingTheSelectedSegmentReportsItAgainAndLeavesTheCapsule) {
    Picker picker({"Low", "Medium", "High"});
    picker.control.setValue("Medium");
    const auto before = picker.widget().capsuleRect();
    // No event loop runs between setValue() and this check, so the first value must place the
    // capsule at once. It also makes sure that the later comparison is not between two empty
    // optionals.
    ASSERT_EQ(before, picker.segmentRect(1));

    picker.click(1);
    picker.click(1);

    EXPECT_EQ(picker.chosen, (Options{"Medium", "Medium"}));
    EXPECT_EQ(picker.widget().capsuleRect(), before);
    EXPECT_FALSE(picker.widget().sliding());
}

TEST(SegmentedControl, AClickSlidesTheCapsuleUnlessReduceMotionOrLowMotionMakesItJump) {
    struct Row {
        const char* name;
        KitEnvironment environment;  // lowMotion, reduceTransparency, systemGlass, reduceMotion
        bool slides;
    };
    for (const Row& row : {Row{"plain", {false, false, false, false}, true},
                           Row{"low motion", {true, false, false, false}, false},
                           Row{"reduce motion", {false, false, true, true}, false}}) {
        Picker picker({"Low", "Medium", "High"});
        // Set before the first value and the click, so that the click already meets the row's
        // motion settings.
        setKitEnvironment(*picker.window, row.environment);
        picker.control.setValue("Low");

        picker.click(2);

        EXPECT_EQ(picker.widget().sliding(), row.slides) << row.name;
        if (row.slides) {
            // Read straight after the click, before any waiting: a sliding capsule has not arrived
            // yet, while in the other rows it must already be on segment 2.
            EXPECT_NE(picker.widget().capsuleRect(), picker.segmentRect(2)) << row.name;
            // qWaitFor() keeps processing events, without which the animation could not advance;
            // it gives up after 5 seconds.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !picker.widget().sliding(); }, 5000)) << row.name;
        }
        EXPECT_EQ(picker.widget().capsuleRect(), picker.segmentRect(2)) << row.name;
        EXPECT_EQ(picker.chosen, Options{"High"}) << row.name;
    }
}

TEST(SegmentedControl, AChangeFromOutsideSlidesToo) {
    Picker picker({"Low", "Medium", "High"});
    // The first value only gives the capsule a place to start from; the second one is the change
    // that slides.
    picker.control.setValue("Low");
    picker.control.setValue("High");
    EXPECT_TRUE(picker.widget().sliding());
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.widget().capsuleRect() == picker.segmentRect(2); }, 5000));
    EXPECT_TRUE(picker.chosen.empty()) << "only clicks are reported";
}

TEST(SegmentedControl, AValueThatIsNoOptionHighlightsNothingUntilASegmentIsClicked) {
    Picker picker({"Low", "Medium", "High"});
    picker.control.setValue("Extreme");
    EXPECT_EQ(picker.widget().capsuleRect(), std::nullopt);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(picker.widget().segment(i).selected());

    picker.click(0);

    EXPECT_EQ(picker.chosen, Options{"Low"});
    EXPECT_TRUE(picker.widget().segment(0).selected());
    EXPECT_EQ(picker.widget().capsuleRect(), picker.segmentRect(0)) << "nothing to slide from";
}

TEST(SegmentedControl, ALongCaptionShrinksToNoLessThanThreeQuartersAndIsElidedOnOneLine) {
    // Two segments share 160 pixels, so neither has room for the long caption.
    Picker picker({"On", "A caption far too long to fit its narrow segment at any size"}, false, 160);
    const SegmentButton& segment = picker.widget().segment(1);
    const QFont shown = segment.captionFont();
    // The normal caption is 10 pixels, so the limit is 7.5. Pixel sizes are whole numbers, and
    // together with the next check this leaves 8 or 9.
    EXPECT_GE(shown.pixelSize(), 0.75 * segment.fullSizeFont().pixelSize());
    EXPECT_LT(shown.pixelSize(), segment.fullSizeFont().pixelSize());
    const QString caption = segment.shownCaption();
    EXPECT_TRUE(caption.endsWith(QChar(0x2026))) << caption.toStdString();
    EXPECT_FALSE(caption.contains('\n'));
    // Measured in the reduced font, since the caption is shortened only in addition to being
    // shrunk.
    EXPECT_LE(QFontMetrics(shown).horizontalAdvance(caption), segment.width());
    EXPECT_EQ(segment.height(), picker.widget().segment(0).height()) << "it does not wrap";
    // A short caption keeps its size.
    EXPECT_EQ(picker.widget().segment(0).captionFont().pixelSize(),
              picker.widget().segment(0).fullSizeFont().pixelSize());
}

TEST(SegmentedControl, CompactAndNormalDifferByTheirCaptionSizeAndPadding) {
    Picker normal({"Low", "High"});
    Picker compact({"Low", "High"}, true);
    const auto lineHeight = [](const Picker& picker) {
        return QFontMetrics(picker.widget().segment(0).fullSizeFont()).height();
    };
    EXPECT_EQ(normal.widget().segment(0).fullSizeFont().pixelSize(), 10);
    EXPECT_EQ(compact.widget().segment(0).fullSizeFont().pixelSize(), 9);
    EXPECT_EQ(normal.widget().segment(0).height(), lineHeight(normal) + 2 * 5);
    EXPECT_EQ(compact.widget().segment(0).height(), lineHeight(compact) + 2 * 4);
    // The paddings differ by 10 - 8 = 2. Line heights of 13 and 12, for example, would make the
    // controls differ by 3, so whatever the control adds around its segments must be equal in both
    // sizes.
    EXPECT_EQ(normal.widget().height() - compact.widget().height(), lineHeight(normal) - lineHeight(compact) + 2);
}

TEST(SegmentedControl, ScreenReadersHearTheEnglishTitlesAndOneSelectedSegment) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    // Installed only while the Picker is built. The captions are looked up in that time, and the
    // last check shows that they stay translated once the translator is gone.
    QCoreApplication::installTranslator(&chinese);
    Picker picker({"Status", "Timer", "Settings"});
    QCoreApplication::removeTranslator(&chinese);
    picker.control.setValue("Timer");

    std::vector<std::string> names;
    int selected = 0;
    for (std::size_t i = 0; i < picker.widget().count(); ++i) {
        QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(&picker.widget().segment(i));
        ASSERT_NE(segment, nullptr);
        names.push_back(segment->text(QAccessible::Name).toStdString());
        // checked is a single bit, so the sum is the number of segments reported as selected.
        selected += segment->state().checked;
    }
    EXPECT_EQ(names, (Options{"Status", "Timer", "Settings"}));
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&picker.widget().segment(1))->state().checked);
    EXPECT_NE(picker.widget().segment(0).shownCaption(), "Status") << "the caption itself is translated";
}

} // namespace
} // namespace qvn
