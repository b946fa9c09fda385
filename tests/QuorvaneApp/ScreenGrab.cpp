/*
 * Grabs the X root window, saves each grab under the test output folder and measures what it
 * shows. A test takes one picture or repeats the grab until its predicate accepts one, then passes
 * the image to the measuring functions, which compare pixels with the two fixed colours below.
 */
#include "ScreenGrab.hpp"

#include "support/ProcessWait.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <filesystem>

namespace qvn::testing {
namespace {

// The strip's background, and a root window without anything on it.
const QColor kStripColour(0x1e, 0x22, 0x2b);
const QColor kEmptyRoot(Qt::black);

} // namespace

QImage grabScreen(const std::string& fileName) {
    // RGB32 has no transparency, so pixelColor gives opaque colours that can equal the constants
    // above.
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    std::filesystem::create_directories(QVN_TEST_OUTPUT_DIR);
    image.save(QString::fromStdString(QVN_TEST_OUTPUT_DIR "/" + fileName));
    return image;
}

QImage grabUntil(const std::string& fileName, const std::function<bool(const QImage&)>& holds) {
    QImage image = grabScreen(fileName);
    stepUntil([&] { return holds(image); }, [&] {
        QThread::msleep(100);
        image = grabScreen(fileName);
    });
    return image;
}

// Walks left along row 1 and stops at the first other colour: a strip that stops short of the
// right edge measures 0.
int stripWidth(const QImage& image) {
    int width = 0;
    while (width < image.width() && image.pixelColor(image.width() - 1 - width, 1) == kStripColour) ++width;
    return width;
}

// Unites a 1x1 box for each pixel that is not black from row 40 down; with none, the result is a
// null QRect.
QRect drawnBelowStrip(const QImage& image) {
    QRect box;
    for (int y = 40; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != kEmptyRoot) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace qvn::testing
