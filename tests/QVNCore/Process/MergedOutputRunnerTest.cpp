/*
 * Runs real commands through MergedOutputRunner and checks that stdout and stderr come back as one
 * text in the order written, next to the exit status, and that a program that cannot be started
 * ends in a std::runtime_error naming it.
 */
#include "QVNCore/Process/MergedOutputRunner.hpp"

#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qvn {
namespace {

using MergedOutputRunnerTest = testing::PlatformFixture;

TEST_F(MergedOutputRunnerTest, BothOutputsInOrderUntrimmedWithTheStatus) {
    const auto result = MergedOutputRunner().run("/bin/sh", {"-c", "echo ' out'; echo 'err ' >&2; exit 3"});
    EXPECT_EQ(result, (MergedOutput{3, " out\nerr \n"}));
}

TEST_F(MergedOutputRunnerTest, CommandThatCannotStartThrowsTheLaunchError) {
    try {
        MergedOutputRunner().run((home() / "missing").string(), {});
        ADD_FAILURE() << "the run succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace qvn
