/*
 * Takes one helper through its whole life: copying its files, granting the sudo rules,
 * bootstrapping the agent, answering on the default socket and finally disabling the two older
 * labels. Each stage uses what the one before it left behind, so the installing calls are ASSERTs
 * and the first failure ends the test. The fixture goes ahead only if nothing listens on the
 * default socket, and remembers that for teardown.
 */
#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "support/DefaultHelperSocket.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <unistd.h>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// The whole installation through the real stand-ins and the built helper,
// which serves the shared default socket: these tests never run beside
// another DefaultSocket test, and leave a socket that someone else serves
// alone.
class HelperInstallerDefaultSocket : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        if (testing::somethingListens(HelperInstaller::defaultSocket)) {
            GTEST_SKIP() << "a program already serves " << HelperInstaller::defaultSocket;
        }
        // Set before the test body starts, so an installation that fails halfway is still booted
        // out. After the skip above it stays false, and GoogleTest runs TearDown even then.
        bootstrapped_ = true;
    }

    void TearDown() override {
        if (bootstrapped_) {
            EXPECT_TRUE(testing::bootOutInstalledHelper());
        }
        PlatformFixture::TearDown();
    }

    nlohmann::json launchctlState() const {
        // A missing state file reads as an empty object, so a lookup with a default still works.
        return nlohmann::json::parse(readRootFile("var/launchctl.json").value_or("{}"));
    }

private:
    bool bootstrapped_ = false;
};

TEST_F(HelperInstallerDefaultSocket, InstallsActivatesAndRetiresTheOlderGenerations) {
    const HelperInstaller installer;
    const std::string account = ::getpwuid(::getuid())->pw_name;
    writeRootFile("var/osascript.json", R"({"approve": true})");

    ASSERT_EQ(installer.installFiles(QVN_BUILD_BIN_DIR "/qvn-helper"),
              (HelperInstallOutcome{true, "Helper files installed."}));
    EXPECT_EQ(fs::status(home() / ".qvn/qvn-helper").permissions(), fs::perms(0755));
    EXPECT_EQ(readWholeFile(home() / "Library/LaunchAgents/com.qvn.helper.v3.plist"),
              HelperInstaller::launchAgentPlist((home() / ".qvn/qvn-helper").string()));
    ASSERT_EQ(installer.installPrivilegedRules(account), (HelperInstallOutcome{true, "Passwordless rules installed."}));
    ASSERT_EQ(installer.activate(), (HelperInstallOutcome{true, "Helper v3 bootstrapped."}));

    EXPECT_EQ(HelperInstaller::statusOverSocket(HelperInstaller::defaultSocket), "0");
    EXPECT_TRUE(installer.v3Serving());
    // The helper switches sleep through the rule just installed.
    EXPECT_EQ(ProcessCommandRunner().run("/usr/bin/sudo", {"-n", "-l", "/usr/bin/pmset", "-a", "disablesleep", "1"}),
              (CommandResult{0, "/usr/bin/pmset -a disablesleep 1"}));

    installer.retireLegacyHelpers();
    const std::string domain = "gui/" + std::to_string(::getuid()) + "/";
    // The braced pair of strings becomes a JSON array, so order counts: previousLabel has to be
    // disabled before legacyLabel.
    EXPECT_EQ(launchctlState().value("disabled", nlohmann::json()),
              (nlohmann::json{domain + HelperInstaller::previousLabel, domain + HelperInstaller::legacyLabel}));
    EXPECT_TRUE(installer.v3Serving());
}

} // namespace
} // namespace qvn
