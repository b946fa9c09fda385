// The kit's widgets drawn offscreen: what the user sees of each piece, read
// back from the pixels.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidGlassCapsule.hpp"
#include "QuorvaneApp/Views/Kit/LiquidGlassPanel.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Kit/StatusDot.hpp"
#include "ShownText.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

namespace qvn {
namespace {

// A window of one plain colour to lay pieces over.
std::unique_ptr<QWidget> backdrop(const QColor& colour, QSize size = {240, 160}) {
    auto window = std::make_unique<QWidget>();
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, colour);
    window->setPalette(colours);
    // Without this a child-free area need not be painted in the palette's colour, and pixels read
    // through a translucent piece would have no known background.
    window->setAutoFillBackground(true);
    window->resize(size);
    return window;
}

// Adds up the differences of the three channels, so 0 means the same colour and 765 is black
// against white. Alpha is ignored.
int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Low in the shape, where the highlight has faded.
QColor panelPixel(QWidget& window, const LiquidGlassPanel& panel) {
    // Takes the point 6 above the bottom of the panel's shape, halfway across, and converts it to
    // the window's coordinates. Grabbing the window rather than the panel puts the backdrop
    // beneath the glass.
    const QRectF shape = panel.shapeRect();
    const QPoint inside = panel.mapTo(&window, QPointF(shape.center().x(), shape.bottom() - 6).toPoint());
    return window.grab().toImage().pixelColor(inside);
}

// Pieces made anew (the cards of a page updated, the rows of a list) find
// their shadow already blurred when another piece has its size.
TEST(KitWidgets, PiecesOfOneSizeRadiusAndShadowShareOneShadowPicture) {
    const Shadow shadow{{palette::background, 0.35}, 12, 0, 6};
    QPointF origin;
    const qint64 picture = shadowPicture(QSizeF(300, 120), 12, shadow, origin).cacheKey();
    // The picture reaches beyond the shape by the blur of 12 on each side, and the shadow is moved
    // down by 6. Its top left corner is therefore at 0 - 12 across and 6 - 12 down.
    EXPECT_EQ(origin, QPointF(-12, -6));
    // Equal cache keys mean the same stored picture, where comparing pixels would also accept a
    // second, identical one.
    EXPECT_EQ(shadowPicture(QSizeF(300, 120), 12, shadow, origin).cacheKey(), picture);
    EXPECT_NE(shadowPicture(QSizeF(300, 121), 12, shadow, origin).cacheKey(), picture);
    EXPECT_NE(shadowPicture(QSizeF(300, 120), 16, shadow, origin).cacheKey(), picture);
    // The height, the corner radius and now the opacity are changed one at a time, so each is
    // shown to be part of the lookup by itself.
    Shadow fainter = shadow;
    fainter.paint.opacity = 0.2;
    EXPECT_NE(shadowPicture(QSizeF(300, 120), 12, fainter, origin).cacheKey(), picture);
}

// A large shape's shadow is pieced from a small one's corners and edges:
// pixel for pixel the shadow blurred whole, seams and ends included.
TEST(KitWidgets, APiecedShadowIsTheWholeBlurredShadow) {
    struct Case {
        QSizeF size;
        double cornerRadius;
        Shadow shadow;
    };
    // The cases cover a wide, a flat, a tall and a square shape with different blurs. The last has
    // square corners and a sideways offset as well.
    const Case cases[] = {
        {{300, 120}, 12, {{palette::black, 0.26}, 16, 0, 10}},
        {{411, 97}, 9, {{palette::amber, 0.5}, 8, 0, 3}},
        {{64, 500}, 20, {{palette::black, 0.14}, 5, 0, 2}},
        {{90, 90}, 0, {{palette::black, 0.3}, 2, 1, 1}},
    };
    for (const Case& each : cases) {
        QPointF origin;
        // Images of different formats compare unequal whatever their pixels, so the picture is
        // brought to the premultiplied format before the comparison.
        const QImage pieced = shadowPicture(each.size, each.cornerRadius, each.shadow, origin)
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage whole = wholeBlurredShadow(each.size, each.cornerRadius, each.shadow);
        EXPECT_EQ(pieced, whole) << each.size.width() << "x" << each.size.height() << " radius " << each.cornerRadius;
    }
}

// A piece repainted for what lies over it copies the glass it drew; a new
// size, place within a pixel or look draws it again.
TEST(KitWidgets, GlassIsDrawnOncePerSizePlaceAndLook) {
    const GlassRecipe look = panelRecipe(palette::panel, {});
    // Differs from the first look in a single point, the missing shadow.
    GlassRecipe other = look;
    other.shadow.reset();
    GlassCache cache;
    const QRectF shape(10, 20, 200, 80);
    QPoint at;
    QPoint moved;
    const qint64 first = cache.picture(shape, 12, look, 1, at).cacheKey();
    EXPECT_EQ(cache.picture(shape, 12, look, 1, at).cacheKey(), first);
    // A move by whole pixels leaves the edges on the same part of a pixel, so the drawn glass can
    // be reused. Only the place to paint it, returned through the last argument, moves by (20,
    // 30).
    EXPECT_EQ(cache.picture(shape.translated(20, 30), 12, look, 1, moved).cacheKey(), first);
    EXPECT_EQ(moved - at, QPoint(20, 30));
    // Each entry changes one thing: the height by 1, the place by half a pixel, the corner radius,
    // or the recipe. Half a pixel matters because it changes how the edges are smoothed.
    for (const auto& [rect, radius, recipe] : {std::tuple{QRectF(10, 20, 200, 81), 12.0, look},
                                               std::tuple{QRectF(10.5, 20, 200, 80), 12.0, look},
                                               std::tuple{shape, 8.0, look}, std::tuple{shape, 12.0, other}}) {
        // Asks for the base picture again in each round, so every variation is compared with the
        // base and not with the variation before it.
        const qint64 before = cache.picture(shape, 12, look, 1, at).cacheKey();
        EXPECT_NE(cache.picture(rect, radius, recipe, 1, at).cacheKey(), before);
    }
}

TEST(KitWidgets, AFlatPanelOverWhiteIsNearlyItsTintWhileATranslucentOneLetsTheWhiteThrough) {
    auto window = backdrop(Qt::white);
    auto* panel = new LiquidGlassPanel(12, palette::panel, window.get());
    panel->setGeometry(20, 20, 200, 120);
    const QColor tint = toQColor(palette::panel);

    // The first flag is low motion and the second reduces transparency. Each is switched on alone,
    // so both are shown to flatten the panel without the other's help.
    setKitEnvironment(*window, {false, false, false});
    const QColor translucent = panelPixel(*window, *panel);
    setKitEnvironment(*window, {false, true, false});
    const QColor reduced = panelPixel(*window, *panel);
    setKitEnvironment(*window, {true, false, false});
    const QColor lowMotion = panelPixel(*window, *panel);

    EXPECT_LT(distance(reduced, tint), 30) << reduced.name().toStdString();
    EXPECT_LT(distance(lowMotion, tint), 30) << lowMotion.name().toStdString();
    // White showing through must shift the colour well away from the tint. The gap between 30 and
    // 80 keeps the flat and translucent results clearly apart.
    EXPECT_GT(distance(translucent, tint), 80) << translucent.name().toStdString();
    EXPECT_GT(translucent.lightness(), reduced.lightness() + 20);
}

TEST(KitWidgets, ASelectedCapsuleCastsAmberAndAnUnselectedOneDoesNot) {
    const QColor background = toQColor(palette::background);
    for (const bool selected : {true, false}) {
        // Each case gets its own window, so the selected capsule's glow cannot tint the pixel read
        // for the unselected one.
        auto window = backdrop(background);
        auto* capsule = new LiquidGlassCapsule(selected, palette::surface, window.get());
        capsule->setGeometry(20, 20, 160, 60);
        const QRectF shape = capsule->shapeRect();
        // Two pixels below the shape the capsule itself no longer covers the backdrop, so the
        // colour read there is background plus shadow.
        const QPoint below = capsule->mapTo(window.get(), QPointF(shape.center().x(), shape.bottom() + 2).toPoint());
        const QColor shadow = window->grab().toImage().pixelColor(below);
        if (selected) {
            // Amber over navy: the red rises well above the background's.
            EXPECT_GT(shadow.red() - background.red(), 20) << shadow.name().toStdString();
        } else {
            // An unselected capsule's shadow may darken the navy but not warm it; a difference of
            // 2 in red is tolerated.
            EXPECT_LE(shadow.red() - background.red(), 2) << shadow.name().toStdString();
            EXPECT_LE(shadow.lightness(), background.lightness()) << shadow.name().toStdString();
        }
    }
}

TEST(KitWidgets, ALongBannerWrapsAndGrowsAndShowsItsTextAsWritten) {
    const QString text = QStringLiteral("Status <b>bold</b> & more: ") + QString(QStringLiteral("a long reason ")).repeated(20);
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    // The banners are built while the Chinese table is installed. Their text must still be what
    // was passed in, with its tags and ampersand shown literally.
    QCoreApplication::installTranslator(&chinese);
    BannerView banner(text, Tone::error);
    BannerView shortBanner(QStringLiteral("Status"), Tone::info);
    QCoreApplication::removeTranslator(&chinese);

    EXPECT_EQ(testing::shownText(banner.textLabel()), text);
    EXPECT_EQ(testing::shownText(shortBanner.textLabel()), QStringLiteral("Status"));
    // QWidget::heightForWidth gives -1 when the widget has no height that depends on its width;
    // the layout is asked in that case.
    const int narrow = banner.heightForWidth(300) > 0 ? banner.heightForWidth(300) : banner.layout()->heightForWidth(300);
    const int wide = banner.layout()->heightForWidth(2000);
    // The repeated phrase alone is 280 characters, far more than fits in three lines at 300 wide.
    // At 2000 wide fewer lines are needed, so the height must fall.
    EXPECT_GT(narrow, 3 * banner.textLabel().fontMetrics().height());
    EXPECT_LT(wide, narrow);

    // Laid out at 300 wide, it takes the height its lines need.
    auto window = backdrop(toQColor(palette::background), {300, 600});
    auto* column = new QVBoxLayout(window.get());
    auto* placed = new BannerView(text, Tone::warning);
    column->addWidget(placed);
    column->addStretch();
    // Grabbing makes Qt carry out the pending layout although the window is never shown, so the
    // sizes below are final.
    window->grab();
    EXPECT_GE(placed->height(), placed->layout()->heightForWidth(placed->width()));
    EXPECT_EQ(placed->width(), 300 - column->contentsMargins().left() - column->contentsMargins().right());
}

TEST(KitWidgets, SectionTitlesAreTranslatedThenShownInCapitals) {
    SectionTitle english(uiKey("Glass"));
    // The text keeps its written form and the font turns it into capitals, so the lookup in the
    // translation table still uses the original key.
    EXPECT_EQ(english.text(), QStringLiteral("Glass"));
    EXPECT_EQ(english.font().capitalization(), QFont::AllUppercase);
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    QCoreApplication::installTranslator(&chinese);
    SectionTitle translated(uiKey("Glass"));
    QCoreApplication::removeTranslator(&chinese);
    // The text is read after the table has been removed, so the title must hold the translation it
    // got when it was built.
    EXPECT_EQ(translated.text(), QStringLiteral("玻璃"));
}

TEST(KitWidgets, ACardSpansTheWidthItIsOfferedWithItsContentAtTheLeadingEdge) {
    auto window = backdrop(toQColor(palette::background), {500, 200});
    auto* column = new QVBoxLayout(window.get());
    // Without margins the column offers the card the full 500, which makes the expected widths
    // exact.
    column->setContentsMargins(0, 0, 0, 0);
    auto* narrow = new QLabel(QStringLiteral("42 %"));
    auto* card = new Card(narrow);
    column->addWidget(card);
    column->addStretch();
    window->grab();
    EXPECT_EQ(card->width(), 500);
    EXPECT_EQ(card->shapeRect().width(), 500);
    // The content starts 14 in from the card's left and top edges and keeps its own narrow width
    // instead of stretching with the card.
    EXPECT_EQ(narrow->x(), 14);
    EXPECT_EQ(narrow->y(), 14);
    EXPECT_LT(narrow->width(), 100);
}

TEST(KitWidgets, TheDotIsEightByEightTealOrSlate) {
    for (const bool active : {true, false}) {
        StatusDot dot(active);
        EXPECT_EQ(dot.size(), QSize(8, 8));
        const QImage image = dot.grab().toImage();
        // The middle pixel is clear of the smoothed rim, so it should show the plain colour to
        // within a few steps.
        EXPECT_LT(distance(image.pixelColor(4, 4), toQColor(active ? palette::teal : palette::slate)), 4);
    }
}

TEST(KitWidgets, AClickOnAPanelReachesTheButtonBeneath) {
    auto window = backdrop(toQColor(palette::background));
    auto* button = new QPushButton(QStringLiteral("Beneath"), window.get());
    button->setGeometry(40, 40, 120, 40);
    // Later siblings lie above earlier ones, so the panel and then the capsule cover the button.
    auto* panel = new LiquidGlassPanel(12, palette::panel, window.get());
    panel->setGeometry(0, 0, 240, 160);
    auto* capsule = new LiquidGlassCapsule(true, palette::surface, window.get());
    capsule->setGeometry(30, 30, 140, 60);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The point (100, 60) is inside the button, the panel and the capsule. The click goes to the
    // window, which leaves Qt to find the receiving widget; sent straight to the button it would
    // prove nothing about what lies above.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_EQ(clicks, 1);
}

TEST(KitWidgets, ButtonsPressWithTheSpringAndHaveNoDisabledLook) {
    auto window = backdrop(toQColor(palette::background));
    auto* primary = new KitButton(ButtonRole::primary, QStringLiteral("Start"), window.get());
    primary->setGeometry(20, 20, 120, 34);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 30));
    // The press is animated, so the test waits for the end value before it reads the scale and
    // opacity. The mouse is still down at this point.
    EXPECT_TRUE(QTest::qWaitFor([primary] { return primary->pressProgress() == 1.0; }, 5000));
    EXPECT_DOUBLE_EQ(primary->currentScale(), 0.97);
    EXPECT_DOUBLE_EQ(primary->currentOpacity(), 0.88);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_TRUE(QTest::qWaitFor([primary] { return primary->pressProgress() == 0.0; }, 5000));

    KitButton secondary(ButtonRole::secondary, QStringLiteral("Stop"));
    secondary.resize(secondary.sizeHint());
    // Sets the end of the press directly, so the secondary role's opacity can be read without
    // showing the button or waiting for the animation.
    secondary.showPressProgress(1);
    EXPECT_DOUBLE_EQ(secondary.currentOpacity(), 0.82);
    secondary.showPressProgress(0);
    const QImage enabled = secondary.grab().toImage();
    secondary.setEnabled(false);
    // The disabled button must match the enabled one pixel for pixel, so callers cannot count on
    // its look to tell the user that it is off.
    EXPECT_EQ(secondary.grab().toImage(), enabled);
}

TEST(KitWidgets, ATreeWithoutARootReadsLowMotionOffAndARootThatSwitchesItOnRepaintsFlat) {
    auto window = backdrop(Qt::white);
    auto* holder = new QWidget(window.get());
    holder->setGeometry(0, 0, 240, 160);
    auto* panel = new LiquidGlassPanel(12, palette::panel, holder);
    panel->setGeometry(20, 20, 200, 120);
    EXPECT_FALSE(kitEnvironment(*panel).lowMotion);
    // With no environment set on any ancestor, a widget reads the default values.
    EXPECT_EQ(kitEnvironment(*panel), KitEnvironment{});

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPoint inside = panel->mapTo(window.get(), QPointF(panel->shapeRect().center().x(), panel->shapeRect().bottom() - 6).toPoint());
    // Reads what is on the screen. window->grab() would paint the widgets anew and so hide a
    // missing repaint.
    const auto onScreen = [&window, inside] {
        return window->screen()->grabWindow(window->winId()).toImage().pixelColor(inside);
    };
    const QColor tint = toQColor(palette::panel);
    EXPECT_GT(distance(onScreen(), tint), 80);

    setKitEnvironment(*window, {true, false, false});
    EXPECT_TRUE(kitEnvironment(*panel).lowMotion);
    // Repaints come through the event loop, so the colour is polled until the panel has turned
    // flat.
    EXPECT_TRUE(QTest::qWaitFor([&] { return distance(onScreen(), tint) < 30; }, 5000)) << onScreen().name().toStdString();
}

} // namespace
} // namespace qvn
