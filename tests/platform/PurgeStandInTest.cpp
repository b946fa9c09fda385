#include "QVNCore/Process/BoundedProcess.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

using PurgeStandIn = testing::PlatformFixture;

TEST_F(PurgeStandIn, RecordsEachRequestSilently) {
    EXPECT_FALSE(readRootFile("var/purge.json"));
    for (int expected = 1; expected <= 2; ++expected) {
        EXPECT_EQ(BoundedProcess::run("/usr/sbin/purge", {}, 10.0), BoundedProcessResult{});
        const auto state = nlohmann::json::parse(readRootFile("var/purge.json").value_or("{}"));
        EXPECT_EQ(state.value("count", 0), expected);
        EXPECT_TRUE(state.contains("lastRequested"));
    }
}

TEST_F(PurgeStandIn, RefusesArguments) {
    try {
        BoundedProcess::run("/usr/sbin/purge", {"now"}, 10.0);
        ADD_FAILURE() << "the run succeeded";
    } catch (const BoundedProcessError& error) {
        EXPECT_EQ(error.status(), 1);
        EXPECT_EQ(error.message(), "usage: purge");
    }
    EXPECT_FALSE(readRootFile("var/purge.json"));
}

} // namespace
} // namespace qvn
