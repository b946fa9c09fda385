/*
 * Checks the ice picture from two sides. The shared image from makeIceTexture is tallied pixel by
 * pixel by alpha, and drawIceTexture is called twice so that its renderings can be compared byte
 * for byte. The second test also compares a rendering with the shared image, which ties the two
 * functions together.
 */
#include "QuorvaneApp/Views/Frost/IceTexture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Counts pixels by how much they cover: the grain is faint and sparse, so
// most of the square stays nearly clear and none of it is solid.
struct Coverage {
    int clear = 0;
    int marked = 0;
    int solid = 0;
};

Coverage coverageOf(const QImage& image) {
    Coverage coverage;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha == 0) ++coverage.clear;
            if (alpha > 0) ++coverage.marked;
            // A pixel above 200 counts as marked and as solid, so clear plus marked adds up to the
            // whole picture.
            if (alpha > 200) ++coverage.solid;
        }
    }
    return coverage;
}

TEST(IceTexture, IsOneSharedTransparentSquareWithFaintGrain) {
    const std::optional<QImage>& texture = makeIceTexture();
    ASSERT_TRUE(texture.has_value());
    fs::create_directories(QVN_TEST_OUTPUT_DIR);
    texture->save(QVN_TEST_OUTPUT_DIR "/ice-texture.png");

    EXPECT_EQ(texture->size(), QSize(640, 640));
    EXPECT_EQ(texture->format(), QImage::Format_ARGB32_Premultiplied);
    // Equal addresses show that the second call handed out the same optional, not an equal copy.
    EXPECT_EQ(&makeIceTexture(), &texture);
    EXPECT_EQ(makeIceTexture()->constBits(), texture->constBits());

    const Coverage coverage = coverageOf(*texture);
    // A quarter of the 409600 pixels is 102400, so more than that must carry some grain.
    EXPECT_GT(coverage.marked, 640 * 640 / 4);
    EXPECT_GT(coverage.clear, 0);
    EXPECT_EQ(coverage.solid, 0);
}

TEST(IceTexture, EveryRenderingIsByteIdentical) {
    const std::optional<QImage> first = drawIceTexture();
    const std::optional<QImage> second = drawIceTexture();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    // memcmp reads the first image's byte count from both buffers, so the sizes have to agree
    // first.
    ASSERT_EQ(first->sizeInBytes(), second->sizeInBytes());
    EXPECT_EQ(std::memcmp(first->constBits(), second->constBits(), static_cast<std::size_t>(first->sizeInBytes())), 0);
    EXPECT_EQ(*first, *makeIceTexture());
}

} // namespace
} // namespace qvn
