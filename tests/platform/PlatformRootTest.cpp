/*
 * Checks that an override replaces the platform root and that clearing it brings back the earlier
 * value.
 */
#include "platform/PlatformRoot.hpp"

#include <gtest/gtest.h>

namespace qvn::platform {

TEST(PlatformRoot, OverrideWinsAndCanBeCleared) {
    const auto fallback = platformRoot();
    setPlatformRootOverride("/tmp/qvn-some-root");
    EXPECT_EQ(platformRoot(), "/tmp/qvn-some-root");
    setPlatformRootOverride(std::nullopt);
    EXPECT_EQ(platformRoot(), fallback);
}

} // namespace qvn::platform
