/*
 * Runs AppleScript sources through /usr/bin/osascript and checks what the shell commands inside
 * them may do. var/osascript.json holds the answer to the administrator prompt, so a test calls
 * approve() before asAdministrator() when it wants the script to run. Marker files next to the
 * root show whether any command ran at all.
 */
#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;

class OsascriptStandIn : public testing::PlatformFixture {
protected:
    void approve(bool approved) const {
        writeRootFile("var/osascript.json", nlohmann::json{{"approve", approved}}.dump());
    }

    static CommandResult asAdministrator(const std::string& script) {
        std::string escaped;
        // Backslashes and quotes must be escaped to survive inside the AppleScript string: echo
        // "$SUDO_UID" becomes echo \"$SUDO_UID\".
        for (const char c : script) {
            if (c == '\\' || c == '"') escaped += '\\';
            escaped += c;
        }
        return osascript("do shell script \"" + escaped + "\" with administrator privileges");
    }

    static CommandResult osascript(const std::string& source) {
        return ProcessCommandRunner().run("/usr/bin/osascript", {"-e", source});
    }
};

TEST_F(OsascriptStandIn, WithoutApprovalTheUserCancelsAndNothingRuns) {
    const fs::path marker = root().parent_path() / "ran";
    // The first pass has no state file and the second stores a refusal; both must cancel. The
    // order matters, since the file stays once written.
    for (const bool configured : {false, true}) {
        if (configured) approve(false);
        EXPECT_EQ(asAdministrator("touch " + marker.string()),
                  (CommandResult{1, "execution error: User canceled. (-128)"}));
    }
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(OsascriptStandIn, RunsTheApprovedScriptWithItsPathsInTheRootAndSudosVariables) {
    approve(true);
    // Paths inside data are mapped too, which is why the installer sends its
    // rules as Base64; this one comes from a file.
    const fs::path rule = root().parent_path() / "rule";
    std::ofstream(rule) << "dev ALL=(ALL) NOPASSWD: /usr/bin/pmset\n";
    // Output of visudo is discarded so that the result holds just the echoed user id. The && chain
    // means the id appears only if the check and the copy succeeded.
    const auto result = asAdministrator("/usr/sbin/visudo -cf " + rule.string() + " >/dev/null && cat " +
                                        rule.string() + " > /etc/sudoers.d/probe && echo \"$SUDO_UID\"");
    EXPECT_EQ(result, (CommandResult{0, std::to_string(::getuid())})) << result.output;
    EXPECT_EQ(readRootFile("etc/sudoers.d/probe"), "dev ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    // The redirection went to the root's etc, not to the machine's.
    EXPECT_FALSE(fs::exists("/etc/sudoers.d/probe"));
}

TEST_F(OsascriptStandIn, APathOutsideTheRootHomeAndTemporaryFolderRefusesTheWholeScript) {
    approve(true);
    // A unique name keeps a file left by something else from deciding the checks on /etc and /var.
    const std::string name = "qvn-osascript-" + testing::uniqueSuffix();
    const fs::path marker = root().parent_path() / "ran";
    for (const std::string& target :
         std::vector<std::string>{"/etc/" + name, "/var/" + name, "/tmp/../etc/" + name, "/sbin/reboot"}) {
        // The marker comes first and is harmless on its own, so its absence below proves the
        // script was refused before its first command, not halfway.
        const auto result = asAdministrator("touch " + marker.string() + "; touch " + target);
        EXPECT_EQ(result.status, 1) << target;
        EXPECT_NE(result.output.find("Refused"), std::string::npos) << result.output;
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists("/etc/" + name));
    EXPECT_FALSE(fs::exists("/var/" + name));
}

TEST_F(OsascriptStandIn, AFailingScriptReportsItsOutputAndStatus) {
    approve(true);
    // The script's own status 3 appears in parentheses after its error output; osascript itself
    // exits with 1.
    EXPECT_EQ(asAdministrator("echo broken >&2; exit 3"), (CommandResult{1, "execution error: broken (3)"}));
    EXPECT_EQ(osascript("display dialog \"hi\"").status, 1);
    EXPECT_EQ(osascript("do shell script \"echo plain\""), (CommandResult{0, "plain"}));
}

} // namespace
} // namespace qvn
