/*
 * Maps a request word to the process that serves it, and the finished run to a reply.
 * helperCommand finds the word in a fixed table, the caller runs the command, and helperReply or
 * helperFailureReply words the result. The request is only a look-up key and never becomes part of
 * an argument list. Changes go through sudo, while reports run pmset directly and pick one value
 * from its output.
 */
#include "QVNCore/KeepAwake/HelperProtocol.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <map>

namespace qvn {
namespace {

constexpr const char* kSudoPath = "/usr/bin/sudo";
constexpr const char* kPmsetPath = "/usr/bin/pmset";

HelperCommand privileged(std::vector<std::string> pmsetArguments) {
    std::vector<std::string> arguments{"-n", kPmsetPath};
    arguments.insert(arguments.end(), pmsetArguments.begin(), pmsetArguments.end());
    return {kSudoPath, std::move(arguments), std::nullopt};
}

HelperCommand report(std::string key) { return {kPmsetPath, {"-g"}, std::move(key)}; }

// ENABLE and DISABLE refer to sleep itself, so ENABLE writes disablesleep 0 and DISABLE writes 1.
// The table is built once, on first use, and std::less<> lets find take a string_view without
// making a string.
const std::map<std::string, HelperCommand, std::less<>>& commandTable() {
    static const std::map<std::string, HelperCommand, std::less<>> table{
        {"ENABLE", privileged({"-a", "disablesleep", "0"})},
        {"DISABLE", privileged({"-a", "disablesleep", "1"})},
        {"STATUS", report("SleepDisabled")},
        {"LOWPOWER_ON", privileged({"-a", "lowpowermode", "1"})},
        {"LOWPOWER_OFF", privileged({"-a", "lowpowermode", "0"})},
        {"LOWPOWER_STATUS", report("lowpowermode")},
        {"SLEEPNOW", privileged({"sleepnow"})},
    };
    return table;
}

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> splitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isWhitespace(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !isWhitespace(line[at])) ++at;
        // Trailing white space leaves start equal to at, and no empty token is added.
        if (at > start) tokens.push_back(line.substr(start, at - start));
    }
    return tokens;
}

} // namespace

std::optional<HelperCommand> helperCommand(std::string_view word) {
    const auto found = commandTable().find(word);
    if (found == commandTable().end()) return std::nullopt;
    return found->second;
}

std::string helperReply(const HelperCommand& command, const BoundedProcessResult& result) {
    if (!command.reportedKey) return "OK";
    if (auto value = pmsetValue(result.stdoutText, *command.reportedKey)) return *value;
    // pmset can succeed without listing the key; the reply is then, for example, "ERR:
    // SleepDisabled missing".
    return "ERR: " + *command.reportedKey + " missing";
}

std::string helperFailureReply(const BoundedProcessError& error) { return std::string("ERR: ") + error.what(); }

std::optional<std::string> pmsetValue(std::string_view output, std::string_view key) {
    std::size_t start = 0;
    while (start < output.size()) {
        auto end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        const auto tokens = splitTokens(output.substr(start, end - start));
        // The key must equal the whole first token, and a line with the key alone is passed over.
        // The value is copied because the tokens only view the output.
        if (tokens.size() >= 2 && tokens[0] == key) return std::string(tokens[1]);
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace qvn
