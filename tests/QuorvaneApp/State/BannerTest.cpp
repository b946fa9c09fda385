/*
 * Checks that two banners made with the same text and tone differ by their id, while a banner
 * equals itself.
 */
#include "QuorvaneApp/State/Banner.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(Banner, TwoBannersWithOneTextDiffer) {
    const Banner first = Banner::make("Helper not installed", Tone::error);
    const Banner second = Banner::make("Helper not installed", Tone::error);
    EXPECT_NE(first, second);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first, first);
}

} // namespace
} // namespace qvn
