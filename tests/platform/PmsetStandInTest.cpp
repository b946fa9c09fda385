/*
 * Runs /usr/bin/pmset as a child process and checks its output, its exit status and what it leaves
 * in var/pmset.json under the fixture's root. Setup grants the test user a sudo rule first, so
 * tests can change settings through sudo and then read them back with an ordinary unprivileged
 * call. Refused commands are caught as exceptions and compared by status and message. Some tests
 * write the state file themselves before the command runs, to make it fail in a chosen way.
 */
#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

namespace qvn {
namespace {

constexpr double kPmsetLimit = 10.0;

class PmsetStandIn : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The rule names the user running the tests. asRoot passes -n, so without the rule sudo
        // would fail instead of asking for a password.
        writeRootFile("etc/sudoers.d/quorvane-app-native-pmset",
                      std::string(::getpwuid(::getuid())->pw_name) + " ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    }

    // Taken by value because the sudo prefix is inserted in front: {"-a", "disablesleep", "1"}
    // runs as sudo -n /usr/bin/pmset -a disablesleep 1.
    static BoundedProcessResult asRoot(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-n", "/usr/bin/pmset"});
        return BoundedProcess::run("/usr/bin/sudo", arguments, kPmsetLimit);
    }

    // Reads through the command's own report rather than the state file. A key that is absent
    // becomes "missing", which fails a comparison with "0" or "1" legibly.
    static std::string setting(const char* key) {
        const auto output = BoundedProcess::run("/usr/bin/pmset", {"-g"}, kPmsetLimit).stdoutText;
        return pmsetValue(output, key).value_or("missing");
    }

    // A state file that can't be read counts as an empty object.
    nlohmann::json state() const { return nlohmann::json::parse(readRootFile("var/pmset.json").value_or("{}")); }

    static BoundedProcessError failure(const std::string& executable, const std::vector<std::string>& arguments) {
        try {
            BoundedProcess::run(executable, arguments, kPmsetLimit);
        } catch (const BoundedProcessError& error) {
            return error;
        }
        // Reached only when the command did not throw. ADD_FAILURE records the failure without
        // leaving the function, so a result is still needed; its status 0 also differs from the 1
        // that callers expect.
        ADD_FAILURE() << "the command succeeded";
        return BoundedProcessError::failed(0, "");
    }
};

TEST_F(PmsetStandIn, ReportsSettingsInTheShapeOfMacOS) {
    const auto output = BoundedProcess::run("/usr/bin/pmset", {"-g"}, kPmsetLimit).stdoutText;
    EXPECT_TRUE(output.starts_with("System-wide power settings:\n SleepDisabled\t\t0\n")) << output;
    EXPECT_NE(output.find("\n lowpowermode         0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\n sleep                1\n"), std::string::npos) << output;
}

TEST_F(PmsetStandIn, SwitchesSettingsOnlyUnderSudo) {
    const auto refused = failure("/usr/bin/pmset", {"-a", "disablesleep", "1"});
    EXPECT_EQ(refused.status(), 1);
    EXPECT_EQ(refused.message(), "pmset must be run as root.");
    EXPECT_EQ(setting("SleepDisabled"), "0");

    asRoot({"-a", "disablesleep", "1"});
    asRoot({"-a", "lowpowermode", "1"});
    EXPECT_EQ(setting("SleepDisabled"), "1");
    EXPECT_EQ(setting("lowpowermode"), "1");
    // Switching one setting off must not disturb the other, so lowpowermode is read again
    // afterwards.
    asRoot({"-a", "disablesleep", "0"});
    EXPECT_EQ(setting("SleepDisabled"), "0");
    EXPECT_EQ(setting("lowpowermode"), "1");
}

// A session asks for the same switch every few seconds: the state file is
// replaced (a new inode) only when a setting changes.
TEST_F(PmsetStandIn, ASettingAskedForAgainLeavesTheStateFileAlone) {
    const auto stateInode = [this] {
        struct stat status {};
        EXPECT_EQ(::stat((root() / "var/pmset.json").c_str(), &status), 0);
        return status.st_ino;
    };
    asRoot({"-a", "disablesleep", "1"});
    const auto written = stateInode();
    asRoot({"-a", "disablesleep", "1"});
    EXPECT_EQ(stateInode(), written);
    asRoot({"-a", "disablesleep", "0"});
    EXPECT_NE(stateInode(), written);
    EXPECT_EQ(setting("SleepDisabled"), "0");
}

TEST_F(PmsetStandIn, RefusesMalformedAssignments) {
    // In turn: a missing value, a value other than 0 or 1, an unaccepted setting and an unknown
    // option. They go through sudo so that the refusal comes from the arguments and not from
    // missing root rights.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"-n", "/usr/bin/pmset", "-a", "disablesleep"},
             {"-n", "/usr/bin/pmset", "-a", "disablesleep", "2"},
             {"-n", "/usr/bin/pmset", "-a", "hibernatemode", "0"},
             {"-n", "/usr/bin/pmset", "-x"}}) {
        EXPECT_EQ(failure("/usr/bin/sudo", arguments).status(), 1) << arguments.back();
    }
    EXPECT_EQ(setting("SleepDisabled"), "0");
}

TEST_F(PmsetStandIn, SleepNowOnlyRecordsTheRequestsEvenWhenConcurrent) {
    EXPECT_EQ(failure("/usr/bin/pmset", {"sleepnow"}).message(), "pmset must be run as root.");
    std::vector<std::future<BoundedProcessResult>> runs;
    // std::launch::async lets the eight commands overlap. If two of them read the same old count
    // and both wrote it back plus one, the total would end below 8.
    for (int i = 0; i < 8; ++i) runs.push_back(std::async(std::launch::async, [] { return asRoot({"sleepnow"}); }));
    for (auto& run : runs) EXPECT_EQ(run.get().status, 0);
    EXPECT_EQ(state()["sleepNow"]["count"], 8);
}

TEST_F(PmsetStandIn, TheFailureKnobFailsEveryCommand) {
    // Knobs live in the same state file as the settings. The test uses -g, which needs no root, so
    // the error can only come from the knob.
    writeRootFile("var/pmset.json", R"({"knobs": {"failWith": "pmset: IOPMSetSystemPowerSetting failed"}})");
    const auto error = failure("/usr/bin/pmset", {"-g"});
    EXPECT_EQ(error.status(), 1);
    EXPECT_EQ(error.message(), "pmset: IOPMSetSystemPowerSetting failed");
}

TEST_F(PmsetStandIn, MistypedStateFailsWithAMessage) {
    // The first text has a wrong type inside knobs, the second has knobs itself as a string.
    for (const char* stateText : {R"({"knobs": {"delaySeconds": "soon"}})", R"({"knobs": "none"})"}) {
        writeRootFile("var/pmset.json", stateText);
        const auto error = failure("/usr/bin/pmset", {"-g"});
        EXPECT_EQ(error.status(), 1) << stateText;
        EXPECT_TRUE(error.message().starts_with("pmset: ")) << stateText << ": " << error.message();
    }
}

} // namespace
} // namespace qvn
