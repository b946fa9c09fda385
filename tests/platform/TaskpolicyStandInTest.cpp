#include "QVNCore/Process/BoundedProcess.hpp"
#include "support/ChildGroup.hpp"
#include "support/PlatformFixture.hpp"

#include <sched.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

using Strings = std::vector<std::string>;
using testing::ChildGroup;

constexpr double kTaskpolicyLimit = 10.0;

// The failure's status and its stderr text; status 0 when the tool succeeded.
BoundedProcessError failureOf(const Strings& arguments) {
    try {
        BoundedProcess::run("/usr/sbin/taskpolicy", arguments, kTaskpolicyLimit);
    } catch (const BoundedProcessError& error) {
        return error;
    }
    // Reached only when run returned without throwing.
    return BoundedProcessError::failed(0, "");
}

class TaskpolicyStandIn : public testing::PlatformFixture {};

TEST_F(TaskpolicyStandIn, RefusesBadArgumentsWithAMessageAndChangesNothing) {
    ChildGroup child({"/bin/sleep", "30"});
    const std::string pid = std::to_string(child.pid());
    // Where a case needs a real pid it uses the child's, so the argument under test is what makes
    // the tool refuse.
    const Strings cases[] = {
        {},
        {"-b"},
        {"-b", "-p"},
        {"-b", "-p", "abc"},
        {"-b", "-p", "12x"},
        {"-b", "-p", "0"},
        {"-b", "-p", "-3"},
        {"-b", "-B", "-p", pid},
        {"-b", "-t", "9", "-p", pid},
        {"-b", "-l", "x", "-p", pid},
        {"-b", "-x", "-p", pid},
        {"-b", "/bin/sleep", "1"},
    };
    for (const Strings& arguments : cases) {
        const auto failure = failureOf(arguments);
        EXPECT_NE(failure.status(), 0) << ::testing::PrintToString(arguments);
        EXPECT_NE(failure.message().find("usage: taskpolicy"), std::string::npos) << failure.message();
    }
    // SCHED_OTHER is the default policy on Linux, the one the child started with.
    EXPECT_EQ(::sched_getscheduler(child.pid()), SCHED_OTHER);
}

TEST_F(TaskpolicyStandIn, APidItCannotChangeFails) {
    const auto vanished = failureOf({"-b", "-p", std::to_string(testing::pidOfEndedProcess())});
    EXPECT_EQ(vanished.status(), 1);
    EXPECT_NE(vanished.message().find("No such process"), std::string::npos) << vanished.message();

    // Process 1 exists but belongs to another user, so this expects a test run without the right
    // to change it.
    const auto init = failureOf({"-b", "-p", "1"});
    EXPECT_EQ(init.status(), 1);
    EXPECT_NE(init.message().find("Operation not permitted"), std::string::npos) << init.message();
    EXPECT_NE(::sched_getscheduler(1), SCHED_IDLE);
}

TEST_F(TaskpolicyStandIn, TiersAloneChangeNothing) {
    ChildGroup child({"/bin/sleep", "30"});
    // The tiers come without -b here: valid arguments, but no reason to touch the policy.
    EXPECT_EQ(failureOf({"-t", "0", "-l", "0", "-p", std::to_string(child.pid())}).status(), 0);
    EXPECT_EQ(::sched_getscheduler(child.pid()), SCHED_OTHER);
}

} // namespace
} // namespace qvn
