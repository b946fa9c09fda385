/*
 * Checks the reading of sudoers rules and the decision drawn from them, with no sudo process
 * involved. parseSudoersLine turns one line into a rule or nothing, parseSudoers does so for a
 * whole text, and readSudoersFolder for the files of a folder. grantsWithoutPassword then takes
 * the rules in their order and answers for one user, command and argument list.
 */
#include "platform/SudoersRules.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qvn::platform {
namespace {

using Arguments = std::vector<std::string>;

TEST(SudoersRules, ParsesTheRuleLinesTheInstallerWrites) {
    const auto pmset = parseSudoersLine("alice ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    ASSERT_TRUE(pmset);
    // No argument list at all means that the rule allows any arguments, which differs from the
    // empty list further down.
    EXPECT_EQ(*pmset, (SudoersRule{"alice", "ALL", true, "/usr/bin/pmset", std::nullopt}));

    const auto narrow = parseSudoersLine("alice ALL=(ALL:ALL) NOPASSWD: /usr/bin/pmset -g");
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->arguments, Arguments{"-g"});

    const auto noArguments = parseSudoersLine("alice ALL=(ALL) NOPASSWD: /sbin/shutdown \"\"");
    ASSERT_TRUE(noArguments);
    // The pair of quotes gives a list that is present but empty: the command may run only without
    // arguments.
    EXPECT_EQ(noArguments->arguments, Arguments{});

    const auto withPassword = parseSudoersLine("alice ALL=(ALL) /usr/bin/pmset");
    ASSERT_TRUE(withPassword);
    EXPECT_FALSE(withPassword->noPassword);
}

TEST(SudoersRules, IgnoresLinesThatAreNotRules) {
    // Besides blanks, comments and Defaults lines, this covers rules that lack a needed part: a
    // command without an absolute path, a missing host part and a missing command.
    for (const char* line : {"", "   ", "# alice ALL=(ALL) NOPASSWD: /usr/bin/pmset",
                             "#includedir /etc/sudoers.d", "Defaults env_reset",
                             "Defaults secure_path=/usr/bin", "alice ALL=(ALL) NOPASSWD: pmset",
                             "alice /usr/bin/pmset", "alice ALL=(ALL) NOPASSWD:"}) {
        EXPECT_FALSE(parseSudoersLine(line)) << line;
    }
}

TEST(SudoersRules, JudgesCommandsAsSudoDoes) {
    // Each user stands for one form of rule: any arguments, one fixed argument, password needed,
    // no arguments allowed, and a host other than ALL.
    const auto rules = parseSudoers("alice ALL=(ALL) NOPASSWD: /usr/bin/pmset\n"
                                    "bob ALL=(ALL) NOPASSWD: /usr/bin/pmset -g\n"
                                    "carol ALL=(ALL) /usr/bin/pmset\n"
                                    "dave ALL=(ALL) NOPASSWD: /sbin/shutdown \"\"\n"
                                    "erin somehost=(ALL) NOPASSWD: /usr/bin/pmset\n");
    struct Case {
        const char* user;
        const char* command;
        Arguments arguments;
        bool granted;
    };
    // Names and paths must match in full and in case, so "Alice" and pmset2 get nothing. For bob,
    // "-g" is granted but an empty list is not, since his rule names that argument. For dave it is
    // the other way round: the empty list is granted and "-h now" is not.
    const Case cases[] = {
        {"alice", "/usr/bin/pmset", {"-a", "disablesleep", "1"}, true},
        {"alice", "/usr/bin/pmset", {}, true},
        {"alice", "/sbin/shutdown", {"-h", "now"}, false},
        {"alice", "/usr/bin/pmset2", {}, false},
        {"Alice", "/usr/bin/pmset", {"-g"}, false},
        {"bob", "/usr/bin/pmset", {"-g"}, true},
        {"bob", "/usr/bin/pmset", {"-a", "disablesleep", "1"}, false},
        {"bob", "/usr/bin/pmset", {}, false},
        {"carol", "/usr/bin/pmset", {"-g"}, false},
        {"dave", "/sbin/shutdown", {}, true},
        {"dave", "/sbin/shutdown", {"-h", "now"}, false},
        {"erin", "/usr/bin/pmset", {"-g"}, false},
        {"mallory", "/usr/bin/pmset", {"-g"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grantsWithoutPassword(rules, c.user, c.command, c.arguments), c.granted)
            << c.user << ' ' << c.command << ' ' << c.arguments.size();
    }
}

TEST(SudoersRules, TheLastMatchingRuleDecides) {
    // Both lines match the call, and the second takes back what the first one granted.
    const auto revoked = parseSudoers("alice ALL=(ALL) NOPASSWD: /usr/bin/pmset\n"
                                      "alice ALL=(ALL) PASSWD: /usr/bin/pmset\n");
    EXPECT_FALSE(grantsWithoutPassword(revoked, "alice", "/usr/bin/pmset", {"-g"}));
    // Here the later line grants. It matches because the call's arguments are exactly its "-g";
    // with others, only the first line would match and a password would be needed.
    const auto granted = parseSudoers("alice ALL=(ALL) /usr/bin/pmset\n"
                                      "alice ALL=(ALL) NOPASSWD: /usr/bin/pmset -g\n");
    EXPECT_TRUE(grantsWithoutPassword(granted, "alice", "/usr/bin/pmset", {"-g"}));
}

TEST(SudoersRules, ReadsTheFilesSudoReadsFromTheFolder) {
    testing::TempDir folder;
    const auto write = [&](const char* name, const char* text) { std::ofstream(folder / name) << text; };
    write("quorvane-app-native-pmset", "alice ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    // This file and the next hold valid rules, so only their names, one ending in a tilde and one
    // containing a dot, can keep them out of the result.
    write("quorvane-app-shutdown~", "alice ALL=(ALL) NOPASSWD: /sbin/shutdown\n");
    write("backup.rule", "alice ALL=(ALL) NOPASSWD: /sbin/reboot\n");

    const auto rules = readSudoersFolder(folder.path());
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].command, "/usr/bin/pmset");
    // A folder that doesn't exist yields no rules rather than an error.
    EXPECT_TRUE(readSudoersFolder(folder / "missing").empty());
}

} // namespace
} // namespace qvn::platform
