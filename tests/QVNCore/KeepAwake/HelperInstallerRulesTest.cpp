/*
 * Pins down how passwordless sudo rules come about: which account names may appear in one, the
 * exact rule and script texts, and the command lines used to look for and install them. Commands
 * go to a recording runner, which answers by command-line prefix and reports success with empty
 * output where no answer was set. A test therefore sets the failing answers first, calls the
 * installer, and then compares the recorded lines, which pile up until the runner is replaced.
 */
#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "support/RecordingCommandRunner.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

constexpr const char* kOsascript = "/usr/bin/osascript";

class HelperInstallerRules : public ::testing::Test {
protected:
    std::shared_ptr<testing::RecordingCommandRunner> runner = std::make_shared<testing::RecordingCommandRunner>();

    // Builds a new installer around whatever runner the fixture holds now. A test that swaps the
    // runner has to call this again, because an installer built earlier keeps the old one.
    HelperInstaller installer() {
        auto parts = HelperInstaller::Parts::system();
        parts.home = "/nonexistent-home";
        parts.runner = runner;
        return HelperInstaller(parts);
    }

    void pmsetRuleMissing() {
        // The prefix covers all three pmset probes (disablesleep, lowpowermode and -g), so the
        // first one already fails.
        runner->answer("/usr/bin/sudo -n -l /usr/bin/pmset", {1, "sudo: a password is required"});
    }
    void shutdownRuleMissing() {
        runner->answer("/usr/bin/sudo -n -l /sbin/shutdown", {1, "sudo: a password is required"});
    }

    // The osascript command lines run so far.
    std::vector<std::string> osascriptRuns() const {
        std::vector<std::string> sources;
        for (const auto& line : runner->lines()) {
            if (line.starts_with(kOsascript)) sources.push_back(line);
        }
        return sources;
    }
};

// Builds the recorded line expected for one prompt: the blocks are joined in the given order into
// a single script, so two missing rules still mean one osascript run.
std::string script(const std::vector<std::vector<std::string>>& blocks) {
    std::vector<std::string> lines;
    for (const auto& block : blocks) lines.insert(lines.end(), block.begin(), block.end());
    return std::string(kOsascript) + " -e " + HelperInstaller::administratorScript(lines);
}

TEST(HelperInstallerAccounts, OnlyPlainAccountNamesMayEnterARule) {
    // A name goes unquoted into a sudoers line, where spaces, commas, colons, backslashes and
    // newlines have a meaning of their own. ALL is refused in any letter case because there it
    // would stand for every user.
    for (const std::string refused : {"", "all", "ALL", "aLl", "a b", "a;b", "a/b", "j\xC3\xB6rg", "o'neil", "a\"b",
                                      "a\\b", "a\nb", "a:b", "a,b",
                                      // sudoers keywords, whose rule line would read as something else
                                      "Defaults", "DEFAULTS", "User_Alias", "Runas_Alias", "Host_Alias",
                                      "Cmnd_Alias", "Cmd_Alias"}) {
        EXPECT_FALSE(HelperInstaller::validUser(refused)) << refused;
    }
    // Reserved words are refused only as whole names: "allison", "ALLx" and "Defaultsx" merely
    // begin with one and pass.
    for (const std::string accepted : {"dev.user_1-x", "allison", "ALLx", "root", "a", "Defaultsx", "User_Aliases"}) {
        EXPECT_TRUE(HelperInstaller::validUser(accepted)) << accepted;
    }
}

TEST(HelperInstallerAccounts, RuleTextsAndTheirInstallationBlock) {
    EXPECT_EQ(HelperInstaller::pmsetRule("dev"), "dev ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    EXPECT_EQ(HelperInstaller::shutdownRule("dev"), "dev ALL=(ALL) NOPASSWD: /sbin/shutdown\n");
    // The rule travels as Base64, so its text needs no shell quoting. visudo checks the work copy
    // before install puts it in place, and under the script's set -e a bad rule stops there. A
    // second block replaces the EXIT trap, so made collects every folder: after two blocks it
    // holds both paths, and the unquoted $made splits into two arguments for rm.
    EXPECT_EQ(
        HelperInstaller::installationBlock(HelperInstaller::pmsetRule("dev"), HelperInstaller::pmsetSudoers),
        (std::vector<std::string>{
            R"(work=$(/usr/bin/mktemp -d /tmp/qvn-sudoers.XXXXXXXX))",
            R"(made="${made:-} $work" && trap '/bin/rm -rf $made' EXIT)",
            R"(printf '%s' 'ZGV2IEFMTD0oQUxMKSBOT1BBU1NXRDogL3Vzci9iaW4vcG1zZXQK' | /usr/bin/base64 -d > "$work/rule")",
            R"(/bin/chmod 0440 "$work/rule" && /usr/sbin/chown root:wheel "$work/rule")",
            R"(/usr/sbin/visudo -cf "$work/rule")",
            R"(/usr/bin/install -m 0440 -o root -g wheel "$work/rule" /etc/sudoers.d/quorvane-app-native-pmset)",
        }));
}

TEST(HelperInstallerAccounts, TheAdministratorScriptEscapesBackslashesBeforeQuotes) {
    EXPECT_EQ(HelperInstaller::administratorScript({"echo \"a\\b\"", "true"}),
              "do shell script \"set -e\necho \\\"a\\\\b\\\"\ntrue\" with administrator privileges");
    // Backslash and quote, two characters, must become three backslashes and a quote. Escaping
    // quotes first would give four backslashes and a bare quote, which would end the AppleScript
    // string early.
    EXPECT_EQ(HelperInstaller::administratorScript({R"(\")"}),
              "do shell script \"set -e\n\\\\\\\"\" with administrator privileges");
}

TEST_F(HelperInstallerRules, BothRulesPresentShowNoPrompt) {
    EXPECT_EQ(installer().installPrivilegedRules("dev"),
              (HelperInstallOutcome{true, "Passwordless rules already present."}));
    // With -l sudo only reports whether a command is allowed, and with -n it fails instead of
    // asking for a password. All four probes have to pass before the prompt is left out.
    EXPECT_EQ(runner->lines(), (std::vector<std::string>{
                                   "/usr/bin/sudo -n -l /usr/bin/pmset -a disablesleep 1",
                                   "/usr/bin/sudo -n -l /usr/bin/pmset -a lowpowermode 1",
                                   "/usr/bin/sudo -n -l /usr/bin/pmset -g",
                                   "/usr/bin/sudo -n -l /sbin/shutdown",
                               }));
}

TEST_F(HelperInstallerRules, OnlyTheMissingRulesAreInstalledInOnePrompt) {
    const auto pmsetBlock =
        HelperInstaller::installationBlock(HelperInstaller::pmsetRule("dev"), HelperInstaller::pmsetSudoers);
    const auto shutdownBlock =
        HelperInstaller::installationBlock(HelperInstaller::shutdownRule("dev"), HelperInstaller::shutdownSudoers);

    shutdownRuleMissing();
    EXPECT_EQ(installer().installPrivilegedRules("dev"), (HelperInstallOutcome{true, "Passwordless rules installed."}));
    EXPECT_EQ(osascriptRuns(), std::vector<std::string>{script({shutdownBlock})});

    // A fresh runner forgets both the earlier lines and the earlier answers.
    runner = std::make_shared<testing::RecordingCommandRunner>();
    pmsetRuleMissing();
    shutdownRuleMissing();
    EXPECT_EQ(installer().installPrivilegedRules("dev"), (HelperInstallOutcome{true, "Passwordless rules installed."}));
    EXPECT_EQ(osascriptRuns(), std::vector<std::string>{script({pmsetBlock, shutdownBlock})});
}

TEST_F(HelperInstallerRules, AnyMissingPmsetPermissionCountsAsMissingAndStopsTheProbes) {
    runner->answer("/usr/bin/sudo -n -l /usr/bin/pmset -a disablesleep", {1, "sudo: a password is required"});
    EXPECT_FALSE(installer().passwordlessPMSetAvailable());
    EXPECT_EQ(runner->lines().size(), 1U);

    // Here only the third probe fails, so three lines are recorded. Its output is empty, which
    // shows that the exit status alone decides.
    runner = std::make_shared<testing::RecordingCommandRunner>();
    runner->answer("/usr/bin/sudo -n -l /usr/bin/pmset -g", {1, ""});
    EXPECT_FALSE(installer().passwordlessPMSetAvailable());
    EXPECT_EQ(runner->lines().size(), 3U);
}

TEST_F(HelperInstallerRules, ACancelledPromptFailsWithTheToolsText) {
    pmsetRuleMissing();
    shutdownRuleMissing();
    runner->answer(kOsascript, {1, "execution error: User canceled. (-128)"});
    EXPECT_EQ(installer().installPrivilegedRules("dev"),
              (HelperInstallOutcome{false, "Administrator approval failed: execution error: User canceled. (-128)"}));
    // The single-rule call passes on the tool's text as it is, while the call for both rules puts
    // its own words in front.
    EXPECT_EQ(installer().installShutdownRule("dev"),
              (HelperInstallOutcome{false, "execution error: User canceled. (-128)"}));
}

TEST_F(HelperInstallerRules, ShutdownRuleAlone) {
    EXPECT_EQ(installer().installShutdownRule("dev"), (HelperInstallOutcome{true, "Shutdown rule already present."}));
    // The probe alone settles the first call, so there is no prompt until the rule goes missing.
    EXPECT_TRUE(osascriptRuns().empty());
    shutdownRuleMissing();
    EXPECT_EQ(installer().installShutdownRule("dev"), (HelperInstallOutcome{true, "Shutdown rule installed."}));
    EXPECT_EQ(osascriptRuns(), std::vector<std::string>{script({HelperInstaller::installationBlock(
                                   HelperInstaller::shutdownRule("dev"), HelperInstaller::shutdownSudoers)})});
}

TEST_F(HelperInstallerRules, RefusedAccountsRunNothing) {
    const HelperInstallOutcome refused{false, "Unsupported account name; refusing to write sudoers."};
    EXPECT_EQ(installer().installPrivilegedRules("a\"b"), refused);
    EXPECT_EQ(installer().installShutdownRule("ALL"), refused);
    // The name is checked before the probes, so not even a sudo -l is recorded.
    EXPECT_TRUE(runner->lines().empty());
}

TEST_F(HelperInstallerRules, ShutdownRunsThroughSudoWithoutAPrompt) {
    // Only the halt form is made to fail. The restart form uses -r, does not match this prefix and
    // gets the default success.
    runner->answer("/usr/bin/sudo -n /sbin/shutdown -h", {1, "sudo: a password is required"});
    EXPECT_EQ(installer().shutdown(true), (CommandResult{0, ""}));
    EXPECT_EQ(installer().shutdown(false), (CommandResult{1, "sudo: a password is required"}));
    EXPECT_EQ(runner->lines(), (std::vector<std::string>{"/usr/bin/sudo -n /sbin/shutdown -r now",
                                                         "/usr/bin/sudo -n /sbin/shutdown -h now"}));
}

} // namespace
} // namespace qvn
