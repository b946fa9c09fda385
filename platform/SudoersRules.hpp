#pragma once
// The rule lines of a sudoers.d folder and the judgement sudo makes with
// them: which account may run which command, with which arguments, without
// a password.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qvn::platform {

struct SudoersRule {
    std::string user;
    std::string host;
    bool noPassword = false;
    std::string command;
    // Absent: any arguments; present: exactly these (empty when the rule
    // ends in "" as sudo writes "no arguments").
    std::optional<std::vector<std::string>> arguments;
    bool operator==(const SudoersRule&) const = default;
};

// One line in the form "user ALL=(ALL) NOPASSWD: /path [args...]"; comments,
// directives, Defaults and lines of another shape give nothing.
std::optional<SudoersRule> parseSudoersLine(std::string_view line);

std::vector<SudoersRule> parseSudoers(std::string_view text);

// The rules of every file sudo reads in the folder, in file-name order;
// like sudo it skips names that contain a dot or end in a tilde.
std::vector<SudoersRule> readSudoersFolder(const std::filesystem::path& folder);

// Whether `user` may run the command without a password. As in sudo the
// last matching rule decides.
bool grantsWithoutPassword(const std::vector<SudoersRule>& rules, std::string_view user,
                           std::string_view command, const std::vector<std::string>& arguments);

// What sudo tells a command it runs for the account: SUDO_USER, SUDO_UID and
// SUDO_GID.
std::vector<std::pair<std::string, std::string>> sudoCallerEnvironment(const std::string& user, uid_t uid,
                                                                       gid_t gid);

} // namespace qvn::platform
