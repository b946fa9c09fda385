/*
 * Checks how accessibilityDisplay reads its two switches from a JSON file, which is rewritten
 * between calls to show that each call reads it afresh.
 */
#include "platform/AccessibilityDisplay.hpp"

#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

namespace qvn::platform {
namespace {

using AccessibilityDisplayTest = testing::PlatformFixture;

TEST_F(AccessibilityDisplayTest, ReadsBothSwitchesAndTakesAnythingButTrueAsOff) {
    // No file has been written yet, so both switches are off.
    EXPECT_EQ(accessibilityDisplay(), (AccessibilityDisplay{false, false}));
    writeRootFile("var/universalaccess.json", R"({"reduceMotion": true, "reduceTransparency": false})");
    EXPECT_EQ(accessibilityDisplay(), (AccessibilityDisplay{true, false}));
    // The number 1 is not the JSON value true, so reduceMotion counts as off.
    writeRootFile("var/universalaccess.json", R"({"reduceMotion": 1, "reduceTransparency": true})");
    EXPECT_EQ(accessibilityDisplay(), (AccessibilityDisplay{false, true}));
    writeRootFile("var/universalaccess.json", "not json");
    EXPECT_EQ(accessibilityDisplay(), (AccessibilityDisplay{false, false}));
}

} // namespace
} // namespace qvn::platform
