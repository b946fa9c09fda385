/*
 * Checks the connection bounds worked out from a descriptor limit and the number already open.
 */
#include "QVNCore/Socket/ConnectionBounds.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(ConnectionBounds, LeaveHalfTheSpareDescriptorsAndNeverTheLastFewForTheProcessFiles) {
    // With 64 allowed and 30 open, 34 are spare: half is 17, and half of that, 8, is the second
    // bound, which stops at 32. With 20 spare, holding back 16 leaves 4 instead of 10; with 16 or
    // fewer nothing is left.
    const struct {
        std::uint64_t limit;
        std::size_t open;
        ConnectionBounds expected;
    } cases[] = {
        {1024, 30, {497, 32}},
        {20000, 30, {9985, 32}},
        {64, 30, {17, 8}},
        {40, 20, {4, 2}},
        {40, 24, {}},
        {48, 30, {2, 1}},
        {46, 30, {}},
        {40, 30, {}},
        {20, 30, {}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(connectionBounds(test.limit, test.open, 32), test.expected) << test.limit << " with " << test.open;
    }
}

} // namespace
} // namespace qvn
