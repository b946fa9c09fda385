// The mascot view on bundles of our own in a temporary folder, and on the
// bundle the build lays out.

#include "QuorvaneApp/State/Kit/MascotPicture.hpp"
#include "QuorvaneApp/Views/Kit/MacMascotView.hpp"
#include "support/TempDir.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;

const QColor kPink(255, 0, 200);

// The bounding box of the pixels near `colour`.
QRect extentOf(const QImage& image, const QColor& colour) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                                 std::abs(pixel.blue() - colour.blue());
            if (distance < 60) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// A window of plain black with the view at (30, 20), drawn.
QImage drawn(MacMascotView& view) {
    QWidget window;
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, Qt::black);
    window.setPalette(colours);
    window.setAutoFillBackground(true);
    window.resize(view.width() + 60, view.height() + 40);
    view.setParent(&window);
    view.move(30, 20);
    const QImage image = window.grab().toImage();
    view.setParent(nullptr);
    return image;
}

class MacMascotViewTest : public ::testing::Test {
protected:
    fs::path resources() const { return bundle / "B.app/Contents/Resources"; }
    fs::path pellwick() const { return resources() / "Pellwick"; }

    testing::TempDir bundle;
};

TEST_F(MacMascotViewTest, ATallPictureIsDrawnWholeInsideTheFrameAndNothingOutsideIt) {
    fs::create_directories(pellwick());
    QImage tall(100, 400, QImage::Format_ARGB32);
    tall.fill(kPink);
    ASSERT_TRUE(tall.save(QString::fromStdString((pellwick() / "awake.png").string())));

    MacMascotView view(resources(), MascotState::awake, 300);
    ASSERT_TRUE(view.showsPicture());
    const QRect pink = extentOf(drawn(view), kPink);

    // 156 high, so 39 wide, centred in the 300 × 156 frame at (30, 20).
    EXPECT_EQ(view.size(), QSize(300, 156));
    EXPECT_NEAR(pink.height(), 156, 1);
    EXPECT_NEAR(pink.width(), 39, 2);
    EXPECT_NEAR(pink.center().x(), 30 + 150, 2);
    EXPECT_TRUE(QRect(30, 20, 300, 156).contains(pink)) << "drawn outside the frame";
}

TEST_F(MacMascotViewTest, NoFolderAMissingFileOrABrokenOneEachGiveTheLaptopInTheSamePlace) {
    MacMascotView reference(std::nullopt, MascotState::hot, 200);
    const QImage laptop = drawn(reference);
    const QRect symbol = extentOf(laptop, QColor(0x8a, 0x9a, 0xb0));
    ASSERT_FALSE(symbol.isEmpty());
    EXPECT_TRUE(QRect(30 + 100 - 27, 20 + 78 - 27, 54, 54).contains(symbol)) << "not the centred 54 square";

    // No Pellwick folder at all.
    fs::create_directories(resources());
    MacMascotView noFolder(resources(), MascotState::hot, 200);
    EXPECT_EQ(drawn(noFolder), laptop);
    // The folder, but not this state's file.
    fs::create_directories(pellwick());
    QImage other(10, 10, QImage::Format_ARGB32);
    other.fill(kPink);
    other.save(QString::fromStdString((pellwick() / "awake.png").string()));
    MacMascotView missing(resources(), MascotState::hot, 200);
    EXPECT_EQ(drawn(missing), laptop);
    // A file that is no picture.
    std::ofstream(pellwick() / "hot.png") << "not a PNG";
    MacMascotView broken(resources(), MascotState::hot, 200);
    EXPECT_FALSE(broken.showsPicture());
    EXPECT_EQ(drawn(broken), laptop);
    // Setting the state reads the folder again: the file that exists shows.
    broken.setState(MascotState::awake);
    EXPECT_TRUE(broken.showsPicture());
}

TEST(MacMascotViewBundle, TheBuiltBundleHoldsAPictureForEveryStateThatIsNeverScaledUp) {
    const fs::path resources = fs::path(QVN_APP_BUNDLE) / "Contents" / "Resources";
    for (const MascotState state : allCases<MascotState>()) {
        const QImage picture(QString::fromStdString(mascotPicturePath(resources, state).string()));
        EXPECT_GE(picture.height(), 156) << toString(state);
        MacMascotView view(resources, state, 440);
        EXPECT_TRUE(view.showsPicture()) << toString(state);
    }
}

} // namespace
} // namespace qvn
