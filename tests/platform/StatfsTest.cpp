/*
 * Asks statfs about the data volume, the root and a path that doesn't exist.
 */
#include "platform/Statfs.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace qvn::platform {
namespace {

TEST(StatfsTest, TheDataVolumeIsTheRootFileSystem) {
    StatfsRecord data{};
    StatfsRecord root{};
    ASSERT_EQ(statfs(kDataVolumePath, &data), 0);
    ASSERT_EQ(statfs("/", &root), 0);
    // Equality is asked only of block size and total, since free space may change between the two
    // calls.
    EXPECT_EQ(data.f_bsize, root.f_bsize);
    EXPECT_EQ(data.f_blocks, root.f_blocks);
    EXPECT_GT(data.f_blocks, 0u);
    EXPECT_LE(data.f_bavail, data.f_bfree);
    EXPECT_LE(data.f_bfree, data.f_blocks);
}

TEST(StatfsTest, AMissingPathFails) {
    StatfsRecord record{};
    // Cleared first, so an ENOENT left by an earlier call can't satisfy the check.
    errno = 0;
    EXPECT_EQ(statfs("/no/such/volume", &record), -1);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
} // namespace qvn::platform
