/*
 * Pins banner, button and status dot looks to fixed values.
 */
#include "QuorvaneApp/State/Kit/BannerStyle.hpp"
#include "QuorvaneApp/State/Kit/SharedViewLooks.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(SharedViewLooks, WarningSharesTheInfoIconAndOnlyErrorHasTheOctagon) {
    EXPECT_EQ(bannerStyle(Tone::info), (BannerStyle{"info.circle.fill", palette::teal}));
    EXPECT_EQ(bannerStyle(Tone::warning), (BannerStyle{"info.circle.fill", palette::amber}));
    // The two tones above compare with palette entries and follow a palette change; this literal
    // colour has to be edited together with the style.
    EXPECT_EQ(bannerStyle(Tone::error), (BannerStyle{"exclamationmark.octagon.fill", (Srgb{224, 108, 90})}));
}

TEST(SharedViewLooks, ButtonsPressToTheirOwnOpacity) {
    const ButtonLook primary = buttonLook(ButtonRole::primary);
    const ButtonLook secondary = buttonLook(ButtonRole::secondary);
    // EXPECT_EQ allows doubles no tolerance, so the look must hold exactly 0.97.
    EXPECT_EQ(primary.pressedScale, 0.97);
    EXPECT_EQ(primary.pressedOpacity, 0.88);
    EXPECT_EQ(primary.tint, palette::amber);
    EXPECT_EQ(primary.label, (Srgb{26, 18, 6}));
    EXPECT_EQ(secondary.pressedScale, 0.97);
    EXPECT_EQ(secondary.pressedOpacity, 0.82);
    // nullopt means that the secondary button carries no tint at all.
    EXPECT_EQ(secondary.tint, std::nullopt);
    EXPECT_EQ(statusDotColour(true), palette::teal);
    EXPECT_EQ(statusDotColour(false), palette::slate);
}

} // namespace
} // namespace qvn
