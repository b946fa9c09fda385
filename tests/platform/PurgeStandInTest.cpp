/*
 * Runs the fixture's purge program as a child process and judges it by exit status, message and
 * the JSON it keeps in var/purge.json. One test reaches it through a shell that sets the variable
 * marking a root caller, and expects a growing count. The other calls it without that variable or
 * with an argument, and expects an error and no state.
 */
#include "QVNCore/Process/BoundedProcess.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace qvn {
namespace {

constexpr double kPurgeLimit = 10.0;

class PurgeStandIn : public testing::PlatformFixture {
protected:
    // As root: with the variable our sudo and administrator scripts set.
    BoundedProcessResult purgeAsRoot(const std::vector<std::string>& arguments = {}) {
        // The operand after the script becomes $0, so "sh" fills that place and "$@" starts at the
        // purge path. Because of exec, the status that comes back is purge's own.
        std::vector<std::string> shellArguments{"-c", "SUDO_UID=0 exec \"$@\"", "sh", (root() / "usr/sbin/purge").string()};
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        return BoundedProcess::run("/bin/sh", shellArguments, kPurgeLimit);
    }

    static void expectRefusal(const std::function<void()>& run, const std::string& message) {
        try {
            run();
            ADD_FAILURE() << "the run succeeded";
        } catch (const BoundedProcessError& error) {
            EXPECT_EQ(error.status(), 1);
            EXPECT_EQ(error.message(), message);
        }
    }
};

TEST_F(PurgeStandIn, RecordsEachRequestFromRootSilently) {
    for (int expected = 1; expected <= 2; ++expected) {
        EXPECT_EQ(purgeAsRoot(), BoundedProcessResult{});
        // A missing file parses as an empty object, so the count reads 0 and the expectation fails
        // instead of the parser throwing.
        const auto state = nlohmann::json::parse(readRootFile("var/purge.json").value_or("{}"));
        EXPECT_EQ(state.value("count", 0), expected);
        EXPECT_TRUE(state.contains("lastRequested"));
    }
}

TEST_F(PurgeStandIn, RefusesOtherUsersAndArguments) {
    expectRefusal([] { BoundedProcess::run("/usr/sbin/purge", {}, kPurgeLimit); },
                  "Unable to purge disk buffers: Operation not permitted");
    expectRefusal([this] { purgeAsRoot({"now"}); }, "usage: purge");
    EXPECT_FALSE(readRootFile("var/purge.json"));
}

} // namespace
} // namespace qvn
