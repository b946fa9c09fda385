/*
 * Turns sudoers text into rules and answers whether an account may run a command without a
 * password. A folder is read file by file, each text is cut into lines, and each line either gives
 * one rule or is dropped. The order of the rules carries meaning from the file sort through to the
 * final judgement, so it must be kept at each step.
 */
#include "platform/SudoersRules.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace qvn::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string> splitBlanks(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !isBlank(text[at])) ++at;
        if (at > start) tokens.emplace_back(text.substr(start, at - start));
    }
    return tokens;
}

// Strips a leading "(runas)" and any "TAG:" words, noting NOPASSWD/PASSWD
// (the last one written wins, as in sudo).
std::string_view takeRunasAndTags(std::string_view entry, bool& noPassword) {
    entry = trimBlanks(entry);
    if (!entry.empty() && entry.front() == '(') {
        const auto close = entry.find(')');
        // Without a closing parenthesis the empty result leaves no command word, and
        // parseSudoersLine drops the line.
        if (close == std::string_view::npos) return {};
        entry = trimBlanks(entry.substr(close + 1));
    }
    for (;;) {
        const auto colon = entry.find(':');
        const auto word = entry.substr(0, colon);
        // Only capitals directly before a colon count as a tag. "NOPASSWD: SETENV: /bin/x a:b"
        // loses two tags, then stops, since "/bin/x a" is no tag; the colon in the argument
        // survives.
        const bool isTag = colon != std::string_view::npos && !word.empty() &&
                           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (!isTag) return entry;
        if (word == "NOPASSWD") noPassword = true;
        if (word == "PASSWD") noPassword = false;
        entry = trimBlanks(entry.substr(colon + 1));
    }
}

} // namespace

std::optional<SudoersRule> parseSudoersLine(std::string_view line) {
    line = trimBlanks(line);
    if (line.empty() || line.front() == '#' || line.front() == '@') return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto head = splitBlanks(line.substr(0, equals));
    // Exactly two words, user and host, may stand before the first equals sign.
    if (head.size() != 2 || head[0].starts_with("Defaults")) return std::nullopt;

    SudoersRule rule;
    rule.user = head[0];
    rule.host = head[1];
    auto words = splitBlanks(takeRunasAndTags(line.substr(equals + 1), rule.noPassword));
    // Only an absolute path is taken as a command, so a rule for "ALL" gives nothing.
    if (words.empty() || !words.front().starts_with('/')) return std::nullopt;
    rule.command = words.front();
    words.erase(words.begin());
    // "/bin/x" leaves the arguments absent, "/bin/x \"\"" makes them an empty list, and "/bin/x a
    // b" makes them {a, b}.
    if (words.size() == 1 && words.front() == "\"\"") {
        rule.arguments.emplace();
    } else if (!words.empty()) {
        rule.arguments = std::move(words);
    }
    return rule;
}

std::vector<SudoersRule> parseSudoers(std::string_view text) {
    std::vector<SudoersRule> rules;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (auto rule = parseSudoersLine(text.substr(start, end - start))) rules.push_back(std::move(*rule));
        // Steps past the newline; after the last line this is size + 1, which ends the loop.
        start = end + 1;
    }
    return rules;
}

std::vector<SudoersRule> readSudoersFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A folder that cannot be opened gives an empty range, and so no rules.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        if (name.find('.') != std::string::npos || name.ends_with('~')) continue;
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
    // Directory order is unspecified, yet the last matching rule decides, so sorting makes "20-b"
    // reliably override "10-a".
    std::sort(files.begin(), files.end());

    std::vector<SudoersRule> rules;
    for (const auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        auto parsed = parseSudoers(text.str());
        rules.insert(rules.end(), parsed.begin(), parsed.end());
    }
    return rules;
}

bool grantsWithoutPassword(const std::vector<SudoersRule>& rules, std::string_view user,
                           std::string_view command, const std::vector<std::string>& arguments) {
    bool granted = false;
    for (const auto& rule : rules) {
        const bool matches = rule.user == user && rule.host == "ALL" && rule.command == command &&
                             (!rule.arguments || *rule.arguments == arguments);
        // No early exit: a later matching PASSWD rule takes back an earlier grant. With no match
        // the answer stays false.
        if (matches) granted = rule.noPassword;
    }
    return granted;
}

std::vector<std::pair<std::string, std::string>> sudoCallerEnvironment(const std::string& user, uid_t uid,
                                                                       gid_t gid) {
    const auto decimal = [](unsigned long value) {
        // A 64-bit value needs at most 20 digits. to_chars writes no terminator, so the string is
        // built from the end pointer.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    };
    return {{"SUDO_USER", user}, {"SUDO_UID", decimal(uid)}, {"SUDO_GID", decimal(gid)}};
}

} // namespace qvn::platform
