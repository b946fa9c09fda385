/*
 * Draws the registered symbols at 12 pixels and judges them by their pixels, since a bad picture
 * would otherwise only show up on screen. Symbols are compared with the placeholder that an
 * unknown name gives, then counted and checked for the tint by drawnPixels().
 */
#include "QuorvaneApp/Views/Kit/Symbols.hpp"

#include <QImage>

#include <gtest/gtest.h>

namespace qvn {
namespace {

// The number of pixels drawn, and whether the opaque ones are in `tint`
// (edges are blended).
std::pair<int, bool> drawnPixels(const QPixmap& pixmap, const QColor& tint) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    bool tinted = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() == 0) continue;
            ++drawn;
            // Only fully opaque pixels are compared, and a single one in another colour makes the
            // result false for good.
            if (colour.alpha() == 255) tinted = tinted && colour.rgb() == tint.rgb();
        }
    }
    return {drawn, tinted};
}

TEST(Symbols, EachRegisteredSymbolDrawsInTheTintAt12Pixels) {
    const QStringList names = registeredSymbols();
    EXPECT_GE(names.size(), 28);
    const QColor amber(0xf0, 0xc0, 0x4a);
    const QImage placeholder = symbolPixmap("no.such.symbol", 12, amber).toImage();
    for (const QString& name : names) {
        const QPixmap pixmap = symbolPixmap(name.toStdString(), 12, amber);
        EXPECT_NE(pixmap.toImage(), placeholder) << name.toStdString() << " does not read as SVG";
        EXPECT_EQ(pixmap.size(), QSize(12, 12));
        const auto [drawn, tinted] = drawnPixels(pixmap, amber);
        EXPECT_GT(drawn, 6) << name.toStdString();
        // The square has 12 × 12 = 144 pixels, so at least one must stay fully transparent.
        EXPECT_LT(drawn, 144) << name.toStdString() << " fills its whole square";
        EXPECT_TRUE(tinted) << name.toStdString();
    }
}

TEST(Symbols, AnUnknownNameDrawsAVisiblePlaceholder) {
    EXPECT_FALSE(isRegisteredSymbol("no.such.symbol"));
    EXPECT_GT(drawnPixels(symbolPixmap("no.such.symbol", 12, Qt::white), Qt::white).first, 20);
    // A ratio of 2.0 turns 12 into 24 device pixels a side.
    EXPECT_EQ(symbolPixmap("snowflake", 12, Qt::white, 2.0).toImage().size(), QSize(24, 24));
}

} // namespace
} // namespace qvn
