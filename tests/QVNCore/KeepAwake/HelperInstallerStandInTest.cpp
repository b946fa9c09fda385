/*
 * Runs the installer's commands as real child processes and checks what they leave behind: rule
 * files and their modes, work folders, recorded shutdown requests and helper sockets. Approval is
 * steered through var/osascript.json, which also lists the prompts that were shown, so tests that
 * need consent call approve before installing. The later tests start helper programs to check the
 * status probe and the trial run that activate makes before it goes near launchd.
 */
#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"
#include "support/RecordingCommandRunner.hpp"
#include "support/ChildGroup.hpp"
#include "support/ForeignAccountServer.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <unistd.h>

#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// The rules must name the account that runs the tests, because the sudo calls that rely on them
// run as that account.
const std::string kAccount = ::getpwuid(::getuid())->pw_name;

// The installer against the real stand-ins of a temporary platform root and
// the built helper, on private sockets only.
class HelperInstallerStandIns : public testing::PlatformFixture {
protected:
    // The folder above the platform root, where tests put sockets, scripts and records without
    // mixing them into the installed tree.
    fs::path base() const { return root().parent_path(); }

    void approve(bool approved) const {
        writeRootFile("var/osascript.json", nlohmann::json{{"approve", approved}}.dump());
    }

    // Counts the prompts shown so far; a missing file or a missing list counts as zero.
    std::size_t osascriptRuns() const {
        const auto state = nlohmann::json::parse(readRootFile("var/osascript.json").value_or("{}"));
        return state.value("requests", nlohmann::json::array()).size();
    }

    static fs::path builtHelper() { return QVN_BUILD_BIN_DIR "/qvn-helper"; }
};

TEST_F(HelperInstallerStandIns, InstallsBothRulesWithOneApprovalAndThenFindsThem) {
    approve(true);
    const HelperInstaller installer;
    EXPECT_FALSE(installer.passwordlessPMSetAvailable());
    EXPECT_EQ(installer.installPrivilegedRules(kAccount),
              (HelperInstallOutcome{true, "Passwordless rules installed."}));
    EXPECT_EQ(osascriptRuns(), 1U);

    for (const auto& [file, rule] :
         {std::pair{"etc/sudoers.d/quorvane-app-native-pmset", HelperInstaller::pmsetRule(kAccount)},
          std::pair{"etc/sudoers.d/quorvane-app-shutdown", HelperInstaller::shutdownRule(kAccount)}}) {
        EXPECT_EQ(readRootFile(file), rule);
        EXPECT_EQ(fs::status(root() / file).permissions(), fs::perms(0440));
    }
    EXPECT_EQ(
        ProcessCommandRunner().run("/usr/bin/sudo", {"-n", "-l", "/usr/bin/pmset", "-a", "disablesleep", "1"}).status,
        0);
    EXPECT_TRUE(installer.passwordlessPMSetAvailable());
    EXPECT_TRUE(installer.passwordlessShutdownAvailable());
    EXPECT_EQ(installer.installPrivilegedRules(kAccount),
              (HelperInstallOutcome{true, "Passwordless rules already present."}));
    // Still one prompt: the second call found both rules through its probes and did not ask again.
    EXPECT_EQ(osascriptRuns(), 1U);
}

TEST_F(HelperInstallerStandIns, TheScriptOfBothRulesLeavesNoWorkFolderBehind) {
    approve(true);
    // Appended after each block, while $work still names that block's folder. The second block
    // assigns a new $work, so a single record at the end would miss the first folder.
    const std::string record = R"(echo "$work" >> )" + (base() / "made").string();
    std::vector<std::string> lines = HelperInstaller::installationBlock(HelperInstaller::pmsetRule(kAccount),
                                                                        HelperInstaller::pmsetSudoers);
    lines.push_back(record);
    for (const std::string& line : HelperInstaller::installationBlock(HelperInstaller::shutdownRule(kAccount),
                                                                      HelperInstaller::shutdownSudoers)) {
        lines.push_back(line);
    }
    lines.push_back(record);
    const CommandResult ran =
        ProcessCommandRunner().run("/usr/bin/osascript", {"-e", HelperInstaller::administratorScript(lines)});
    ASSERT_EQ(ran.status, 0) << ran.output;
    std::ifstream made(base() / "made");
    std::vector<std::string> folders;
    for (std::string folder; std::getline(made, folder);) folders.push_back(folder);
    ASSERT_EQ(folders.size(), 2U);
    // Both folders must be gone, the first one too, although the second block has set the EXIT
    // trap again.
    for (const std::string& folder : folders) {
        EXPECT_TRUE(folder.starts_with("/tmp/qvn-sudoers.")) << folder;
        EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

TEST_F(HelperInstallerStandIns, ACancelledPromptInstallsNothing) {
    // With no approval written, the prompt counts as cancelled.
    const HelperInstaller installer;
    EXPECT_EQ(installer.installPrivilegedRules(kAccount),
              (HelperInstallOutcome{false, "Administrator approval failed: execution error: User canceled. (-128)"}));
    EXPECT_EQ(installer.installShutdownRule(kAccount),
              (HelperInstallOutcome{false, "execution error: User canceled. (-128)"}));
    EXPECT_TRUE(fs::is_empty(root() / "etc/sudoers.d"));
}

TEST_F(HelperInstallerStandIns, ShutdownAndRestartAreOnlyRecorded) {
    const HelperInstaller installer;
    // Without the rule, sudo refuses before shutdown runs, which is why the recorded requests
    // below hold only the two later calls.
    EXPECT_EQ(installer.shutdown(true).status, 1);
    approve(true);
    ASSERT_EQ(installer.installShutdownRule(kAccount), (HelperInstallOutcome{true, "Shutdown rule installed."}));
    EXPECT_EQ(installer.shutdown(true), (CommandResult{0, ""}));
    EXPECT_EQ(installer.shutdown(false), (CommandResult{0, ""}));
    EXPECT_EQ(nlohmann::json::parse(readRootFile("var/shutdown.json").value_or("{}")),
              nlohmann::json::parse(R"({"requests": [{"action": "restart", "when": "now"},
                                                     {"action": "halt", "when": "now"}]})"));
}

TEST_F(HelperInstallerStandIns, TheStatusProbeTrustsOnlyThisUserOrRoot) {
    const fs::path socket = base() / "helper.sock";
    EXPECT_EQ(HelperInstaller::statusOverSocket(socket.string()), std::nullopt);
    // This path has 125 characters, more than a Unix socket address can hold (104 bytes on macOS,
    // 108 on Linux), and must give no answer instead of a shortened path.
    EXPECT_EQ(HelperInstaller::statusOverSocket("/tmp/" + std::string(120, 'x')), std::nullopt);
    {
        testing::ChildGroup helper({builtHelper().string(), "--socket", socket.string()});
        // The helper needs a moment to bind its socket, so the probe is repeated until an answer
        // comes.
        ASSERT_TRUE(testing::waitUntil([&] { return HelperInstaller::statusOverSocket(socket.string()).has_value(); }));
        EXPECT_EQ(HelperInstaller::statusOverSocket(socket.string()), "0");
    }
    // Reached after the checks above have run, so an ordinary user still tests the first half.
    if (::geteuid() != 0) GTEST_SKIP() << "serving as another account needs root";
    // The other account has to be able to create its socket in this folder.
    fs::permissions(base(), fs::perms::all);
    const fs::path squatted = base() / "squatted.sock";
    const testing::ForeignAccountServer squatter(squatted, "0");
    ASSERT_TRUE(squatter.listening());
    // The answer "0" was accepted above from this user's helper. Here it comes from another
    // account and is dropped, so the peer's identity decides and not the text.
    EXPECT_EQ(HelperInstaller::statusOverSocket(squatted.string()), std::nullopt);
}

TEST_F(HelperInstallerStandIns, VerificationRunsTheCandidateOnItsOwnSocketAndEndsIt) {
    const fs::path socket = base() / "verify.sock";
    EXPECT_TRUE(HelperInstaller::verifyHelper(builtHelper(), socket.string(), HelperInstaller::statusOverSocket));
    EXPECT_FALSE(fs::exists(socket)); // the helper removed it when terminated

    const fs::path quitter = base() / "quitter";
    // The stream is a temporary, closed at the end of the statement, so the script is complete
    // before it is run. It exits with status 0 but never serves, and a successful exit must not
    // pass for an answer.
    std::ofstream(quitter) << "#!/bin/sh\nexit 0\n";
    fs::permissions(quitter, fs::perms(0755));
    EXPECT_FALSE(HelperInstaller::verifyHelper(quitter, socket.string(), HelperInstaller::statusOverSocket));
    EXPECT_FALSE(HelperInstaller::verifyHelper(base() / "missing", socket.string(), HelperInstaller::statusOverSocket));
}

TEST_F(HelperInstallerStandIns, AProgramThatExitsAtOnceIsNeverStarted) {
    auto parts = HelperInstaller::Parts::system();
    const auto runner = std::make_shared<testing::RecordingCommandRunner>();
    // Only the command runner is replaced, so the candidate really runs while any launchctl call
    // would merely be recorded.
    parts.runner = runner;
    const HelperInstaller installer(parts);
    const fs::path quitter = base() / "quitter";
    std::ofstream(quitter) << "#!/bin/sh\nexit 0\n";
    // Copying does not judge the program; only activate tries it out.
    ASSERT_TRUE(installer.installFiles(quitter).ok);
    EXPECT_EQ(installer.activate(),
              (HelperInstallOutcome{false, "New helper did not answer STATUS; the previous helper was left running."}));
    // The trial comes before the first launchctl command, so a bad candidate leaves the running
    // helper untouched.
    EXPECT_TRUE(runner->lines().empty());
}

} // namespace
} // namespace qvn
