/*
 * Follows the installer's decisions step by step: writing the program and its launch agent, trying
 * a candidate, replacing the loaded generations, deciding whether v3 serves, and falling back to
 * v2. The fixture keeps the pretended world in plain members (socket replies, processes, the
 * candidate's verdict), and installer() wires them into the parts it passes on. Tests arrange that
 * world first, since nothing in it changes while activate runs, then compare the returned message
 * and the ordered launchctl lines. Files are real, but lie under the fixture's home.
 */
#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "support/RecordingCommandRunner.hpp"
#include "platform/PropertyList.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <system_error>
#include <map>
#include <memory>
#include <regex>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Spelled out here, so the replies below are found only while the installer probes exactly this
// path.
constexpr const char* kDefaultSocket = "/tmp/com.qvn.helper.sock";

// Empty when the file is not there (yet).
std::string readText(const fs::path& path) {
    try {
        return readWholeFile(path);
    } catch (const std::system_error&) {
        return {};
    }
}

// Creates the parent folders too, since a fresh home has neither .qvn nor Library/LaunchAgents.
void writeInstallerFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every part of the installer is a fake here: no launch agent, no socket.
class HelperInstallerTest : public testing::PlatformFixture {
protected:
    std::shared_ptr<testing::RecordingCommandRunner> runner = std::make_shared<testing::RecordingCommandRunner>();
    std::map<std::string, std::string> replies; // socket path → probe reply
    std::map<pid_t, std::string> processes;     // pid → executable path
    // Counts each call of the probe, answered or not.
    int probes = 0;
    // The verdict that the fake candidate check returns.
    bool candidateAnswers = true;
    // The socket path last handed to the candidate check, kept so that tests can look at its name
    // and its removal.
    std::string candidateSocket;

    HelperInstaller installer(int servingAttempts = 3) {
        auto parts = HelperInstaller::Parts::system();
        parts.home = home();
        parts.runner = runner;
        parts.uid = 501;
        // The lambdas capture the fixture, so replies and processes changed after an installer is
        // built still take effect in it. A path without an entry gives no answer.
        parts.probe = [this](const std::string& path) -> std::optional<std::string> {
            ++probes;
            const auto found = replies.find(path);
            return found != replies.end() ? std::optional(found->second) : std::nullopt;
        };
        parts.verifyCandidate = [this](const fs::path&, const std::string& socketPath) {
            candidateSocket = socketPath;
            // Leaves a file at the candidate's socket path, so tests can see that activate clears
            // it away.
            writeInstallerFile(socketPath, "");
            return candidateAnswers;
        };
        parts.processPath = [this](pid_t pid) -> std::optional<std::string> {
            const auto found = processes.find(pid);
            return found != processes.end() ? std::optional(found->second) : std::nullopt;
        };
        // Reports every socket file as gone, so the outcome does not depend on what this machine
        // has in /tmp.
        parts.socketPresent = [](const std::string&) { return false; };
        parts.servingAttempts = servingAttempts;
        return HelperInstaller(parts);
    }

    fs::path helperPath() const { return home() / ".qvn" / "qvn-helper"; }
    void installProgram() const { writeInstallerFile(helperPath(), "#!/bin/sh\n"); }
    void writePidFile(const std::string& text) const { writeInstallerFile(home() / ".qvn" / "qvn-helper.pid", text); }
    void writePreviousAgent() const {
        writeInstallerFile(home() / "Library/LaunchAgents/com.qvn.helper.v2.plist", "<plist/>");
    }
    // A helper that serves: its pid file names a process running the
    // installed program, and the default socket answers.
    void serveV3() {
        writePidFile("4242");
        processes[4242] = helperPath();
        replies[kDefaultSocket] = "0";
    }

    fs::path source(const std::string& bytes) const {
        const fs::path path = root().parent_path() / "bundled-helper";
        writeInstallerFile(path, bytes);
        return path;
    }
};

// What activate runs before bootstrapping, in this order. Both older labels are booted out first,
// then v3 itself in case one is loaded, and enable comes last because launchd refuses to bootstrap
// a disabled label. The 501 is the uid set in installer().
const std::vector<std::string> kReplaceAndStart{
    "/bin/launchctl bootout gui/501/com.qvn.helper.v2",
    "/bin/launchctl bootout gui/501/com.qvn.helper",
    "/bin/launchctl bootout gui/501/com.qvn.helper.v3",
    "/bin/launchctl enable gui/501/com.qvn.helper.v3",
};

// The bootstrap line for a label, whose definition file is named after it.
std::string bootstrapLine(const fs::path& home, const std::string& label) {
    return "/bin/launchctl bootstrap gui/501 " + (home / "Library/LaunchAgents" / (label + ".plist")).string();
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST_F(HelperInstallerTest, InstallsTheProgramAndItsDefinition) {
    // The this-> is needed: without it the name would mean the variable being declared and not the
    // fixture's method.
    const auto installer = this->installer();
    EXPECT_EQ(installer.installFiles(source("first")), (HelperInstallOutcome{true, "Helper files installed."}));
    ASSERT_TRUE(fs::is_regular_file(helperPath()));
    // Installs over the first copy, as an update does; the new bytes must replace the old ones and
    // the .new file must not stay behind.
    EXPECT_EQ(installer.installFiles(source("second")), (HelperInstallOutcome{true, "Helper files installed."}));

    EXPECT_EQ(readText(helperPath()), "second");
    EXPECT_EQ(fs::status(helperPath()).permissions(), fs::perms(0755));
    EXPECT_FALSE(fs::exists(home() / ".qvn/qvn-helper.new"));
    EXPECT_EQ(readText(home() / "Library/LaunchAgents/com.qvn.helper.v3.plist"),
              HelperInstaller::launchAgentPlist(helperPath().string()));
    // Copying files runs no command at all; launchd is left to activate.
    EXPECT_TRUE(runner->lines().empty());
}

TEST_F(HelperInstallerTest, RefusesAnEmptyOrMissingSourceAndWritesNothing) {
    const auto installer = this->installer();
    EXPECT_EQ(installer.installFiles(source("")), (HelperInstallOutcome{false, "Bundled helper is empty."}));
    const auto missing = installer.installFiles(root().parent_path() / "missing");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("missing"), std::string::npos) << missing.message;
    // The source is read and judged before any folder is created, so a refusal leaves the home as
    // it was.
    EXPECT_FALSE(fs::exists(home() / ".qvn"));
    EXPECT_FALSE(fs::exists(home() / "Library"));
}

TEST_F(HelperInstallerTest, DefinitionIsTheLaunchAgentForThePath) {
    // Compared as exact text: indentation counts, and there is no newline after the closing tag.
    EXPECT_EQ(HelperInstaller::launchAgentPlist("/Users/dev/.qvn/qvn-helper"),
              R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>Label</key>
    <string>com.qvn.helper.v3</string>
    <key>ProgramArguments</key>
    <array>
        <string>/Users/dev/.qvn/qvn-helper</string>
    </array>
    <key>RunAtLoad</key>
    <true/>
    <key>KeepAlive</key>
    <true/>
    <key>ThrottleInterval</key>
    <integer>1</integer>
    <key>ProcessType</key>
    <string>Standard</string>
    <key>StandardOutPath</key>
    <string>/tmp/qvn-helper.log</string>
    <key>StandardErrorPath</key>
    <string>/tmp/qvn-helper.err</string>
</dict>
</plist>)");
}

TEST_F(HelperInstallerTest, AHomeWithMarkupCharactersKeepsItsExactPath) {
    auto parts = HelperInstaller::Parts::system();
    // Both & and < have to be escaped in XML. Reading the file back with a parser checks that the
    // path survives, however the escape is spelled.
    parts.home = home() / "R&D <lab>";
    const HelperInstaller installer(parts);
    ASSERT_TRUE(installer.installFiles(source("program")).ok);
    const auto plist = platform::readPropertyList(installer.launchAgentURL());
    ASSERT_TRUE(plist);
    const auto* arguments = plist->find("ProgramArguments")->as<platform::PropertyList::Array>();
    ASSERT_TRUE(arguments != nullptr && arguments->size() == 1);
    EXPECT_EQ(*arguments->front().as<std::string>(), installer.helperURL().string());
    EXPECT_EQ(*plist->find("Label")->as<std::string>(), "com.qvn.helper.v3");
}

TEST_F(HelperInstallerTest, ActivationStopsBeforeTouchingLaunchdWhenTheProgramIsMissingOrSilent) {
    EXPECT_EQ(installer().activate(), (HelperInstallOutcome{false, "Helper binary is missing."}));
    installProgram();
    // The program is present now, so the run gets as far as the candidate check, which fails.
    candidateAnswers = false;
    EXPECT_EQ(installer().activate(),
              (HelperInstallOutcome{false, "New helper did not answer STATUS; the previous helper was left running."}));
    EXPECT_TRUE(runner->lines().empty());
    EXPECT_TRUE(std::regex_match(candidateSocket, std::regex("/tmp/qvn-verify-[0-9A-F]{8}\\.sock"))) << candidateSocket;
    // The fake check created this file, so activate must have removed it, even after a failed
    // verdict.
    EXPECT_FALSE(fs::exists(candidateSocket));
}

TEST_F(HelperInstallerTest, ActivationReplacesTheOlderGenerationsAndWaitsUntilV3Serves) {
    installProgram();
    // Pid file, process and reply are all in place beforehand, so the first serving check after
    // the bootstrap succeeds.
    serveV3();
    EXPECT_EQ(installer().activate(), (HelperInstallOutcome{true, "Helper v3 bootstrapped."}));
    EXPECT_EQ(runner->lines(), joined(kReplaceAndStart, {bootstrapLine(home(), "com.qvn.helper.v3")}));
    EXPECT_FALSE(fs::exists(candidateSocket));
}

TEST_F(HelperInstallerTest, AFailedBootstrapFallsBackToV2) {
    installProgram();
    runner->answer("/bin/launchctl bootstrap", {5, "Bootstrap failed: 5: Input/output error"});
    EXPECT_EQ(installer().activate(),
              (HelperInstallOutcome{false, "launchctl bootstrap failed: Bootstrap failed: 5: Input/output error. "
                                           "No previous helper to restore."}));
    // Two bootouts of v3 follow the failure. One belongs to restorePrevious, which makes it even
    // without a v2 definition, as RestoringV2 shows; the other is activate's own.
    EXPECT_EQ(runner->lines(), joined(kReplaceAndStart, {bootstrapLine(home(), "com.qvn.helper.v3"),
                                                         "/bin/launchctl bootout gui/501/com.qvn.helper.v3",
                                                         "/bin/launchctl bootout gui/501/com.qvn.helper.v3"}));
}

TEST_F(HelperInstallerTest, AV3ThatNeverServesIsDiagnosedAndV2Restored) {
    installProgram();
    writePreviousAgent();
    writePidFile("4242\n");
    // Both generations use the same default socket, so an answer alone does not prove that v3 is
    // up.
    replies[kDefaultSocket] = "0"; // v2 answers; the pid file names no live process
    EXPECT_EQ(installer().activate(),
              (HelperInstallOutcome{false, "Helper v3 bootstrapped but never answered on its own socket "
                                           "(pid file 4242, process not found, socket 0). Restored helper v2."}));
    // v3 is booted out before v2 is enabled and bootstrapped, so the two do not compete for the
    // socket.
    EXPECT_EQ(runner->lines(),
              joined(kReplaceAndStart,
                     {bootstrapLine(home(), "com.qvn.helper.v3"), "/bin/launchctl bootout gui/501/com.qvn.helper.v3",
                      "/bin/launchctl enable gui/501/com.qvn.helper.v2", bootstrapLine(home(), "com.qvn.helper.v2")}));
}

TEST_F(HelperInstallerTest, DiagnosticNamesWhatWasFound) {
    installProgram();
    struct Case {
        std::optional<std::string> pidFile;
        std::string diagnostic;
    };
    // Only a usable pid is looked up as a process. "abc" and "1" are quoted without a process
    // part, while " 77 " is trimmed, accepted and reported with the path that was found.
    const std::vector<Case> cases{
        {std::nullopt, "pid file missing, socket no answer"},
        {"abc", "pid file abc, socket no answer"},
        {"1", "pid file 1, socket no answer"},
        {" 77 \n", "pid file 77, process /usr/bin/other, socket no answer"},
    };
    processes[77] = "/usr/bin/other";
    for (const auto& [pidFile, diagnostic] : cases) {
        // Removes the previous case's file, so the case without a pid file really has none.
        fs::remove(home() / ".qvn/qvn-helper.pid");
        if (pidFile) writePidFile(*pidFile);
        EXPECT_EQ(installer(1).activate().message, "Helper v3 bootstrapped but never answered on its own socket (" +
                                                       diagnostic + "). No previous helper to restore.");
    }
}

TEST_F(HelperInstallerTest, ServingAttemptsBelowOneCountAsOne) {
    installProgram();
    EXPECT_EQ(installer(0).servingAttempts(), 1);
    EXPECT_EQ(installer(-5).servingAttempts(), 1);
    // The pid file and the process are right, so only the missing reply keeps v3 from serving.
    writePidFile("4242");
    processes[4242] = helperPath();
    EXPECT_FALSE(installer(0).activate().ok);
    // One serving check, then the diagnostic: two probes of the default socket.
    EXPECT_EQ(probes, 2);
}

TEST_F(HelperInstallerTest, V3ServesOnlyWhenThePidFileNamesTheInstalledProgram) {
    installProgram();
    const fs::path linkToHelper = root().parent_path() / "link-to-helper";
    fs::create_symlink(helperPath(), linkToHelper);
    processes[4242] = helperPath();
    processes[5151] = "/usr/bin/impostor";
    // This process runs the program through a symbolic link and must still count, so the paths are
    // compared by the file they lead to.
    processes[6161] = linkToHelper;
    // Pid 1 gets the right path on purpose: its refusal below can then only come from the number
    // itself.
    processes[1] = helperPath();
    // Both "0" and "1" are valid status answers; most other tests use "0".
    replies[kDefaultSocket] = "1";
    struct Case {
        std::optional<std::string> pidFile;
        bool serving;
    };
    // A plus sign and a trailing newline are tolerated, but the rest must be a whole number above
    // 1: "4242x", "-4242" and an empty file are refused.
    const std::vector<Case> cases{
        {std::nullopt, false}, {"4242", true},  {"+4242\n", true}, {"6161", true}, {"5151", false},
        {"1", false},          {"text", false}, {"4242x", false},  {"", false},    {"-4242", false},
    };
    for (const auto& [pidFile, serving] : cases) {
        fs::remove(home() / ".qvn/qvn-helper.pid");
        if (pidFile) writePidFile(*pidFile);
        EXPECT_EQ(installer().v3Serving(), serving) << pidFile.value_or("<none>");
    }
    // The loop ended with "-4242" in the file. Without a good pid the replies below would be
    // refused for the wrong reason.
    writePidFile("4242");
    for (const std::string reply : {"ERR", "OK", "2"}) {
        replies[kDefaultSocket] = reply;
        EXPECT_FALSE(installer().v3Serving()) << reply;
    }
}

TEST_F(HelperInstallerTest, RestoringV2) {
    EXPECT_EQ(installer().restorePrevious(), (HelperInstallOutcome{false, "No previous helper to restore."}));
    // v3 is booted out even when there is no v2 to put in its place.
    EXPECT_EQ(runner->lines(), std::vector<std::string>{"/bin/launchctl bootout gui/501/com.qvn.helper.v3"});

    writePreviousAgent();
    runner->answer("/bin/launchctl bootstrap", {37, "Service is disabled"});
    EXPECT_EQ(installer().restorePrevious(),
              (HelperInstallOutcome{false, "Could not restore v2: Service is disabled"}));

    // The new answer for the same prefix takes the place of the failing one, so the call now gets
    // as far as asking v2 for its status.
    runner->answer("/bin/launchctl bootstrap", {0, ""});
    EXPECT_EQ(installer().restorePrevious(),
              (HelperInstallOutcome{false, "v2 bootstrapped but did not answer STATUS."}));
    // A successful bootstrap is not enough; v2 counts as restored only once the default socket
    // answers.
    replies[kDefaultSocket] = "0";
    EXPECT_EQ(installer().restorePrevious(), (HelperInstallOutcome{true, "Restored helper v2."}));
}

TEST_F(HelperInstallerTest, RetiringBootsOutAndDisablesBothOlderLabels) {
    installer().retireLegacyHelpers();
    // Each label is booted out and then disabled: bootout ends the loaded job, and disable keeps
    // launchd from loading it again at the next login. The v3 label must not appear here.
    EXPECT_EQ(runner->lines(), (std::vector<std::string>{
                                   "/bin/launchctl bootout gui/501/com.qvn.helper.v2",
                                   "/bin/launchctl disable gui/501/com.qvn.helper.v2",
                                   "/bin/launchctl bootout gui/501/com.qvn.helper",
                                   "/bin/launchctl disable gui/501/com.qvn.helper",
                               }));
}

} // namespace
} // namespace qvn
