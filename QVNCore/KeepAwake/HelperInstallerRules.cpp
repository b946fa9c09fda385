/*
 * Gives an account passwordless sudo for pmset and shutdown, and runs shutdown through sudo. The
 * account name is checked first, then sudo is asked which rules already work, and only for the
 * absent ones are shell lines built. Those lines become one AppleScript that osascript runs with
 * administrator privileges, so a setup that is already complete raises no prompt. The rule texts
 * take the name verbatim and rely on validUser having accepted it.
 */
#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "QVNCore/Support/Base64.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace qvn {
namespace {

constexpr const char* kSudo = "/usr/bin/sudo";
constexpr const char* kOsascript = "/usr/bin/osascript";
constexpr const char* kShutdown = "/sbin/shutdown";
constexpr const char* kRefusedAccount = "Unsupported account name; refusing to write sudoers.";

// The ASCII ranges are written out so that the locale has no say. Spaces, commas, line breaks, "%"
// and "!" are refused, as they carry meaning in a sudoers line.
bool isAccountCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// Changes ASCII letters only; it lets the keyword check ignore case, so "Defaults" is refused as
// "DEFAULTS".
std::string upperCased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return result;
}

std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text. Otherwise replacing one backslash by two would
    // find its own output again and never end. For the same reason from must not be empty.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// An AppleScript string literal's body: backslashes first, so the ones
// added before quotes are not doubled again.
std::string appleScriptEscaped(const std::string& text) {
    return replacedAll(replacedAll(text, "\\", "\\\\"), "\"", "\\\"");
}

void append(std::vector<std::string>& lines, const std::vector<std::string>& block) {
    lines.insert(lines.end(), block.begin(), block.end());
}

// Words a sudoers line starts with or grants by: a rule for an account of
// that name would read as something else.
bool isSudoersKeyword(std::string_view user) {
    static constexpr std::array<std::string_view, 7> kKeywords{
        "ALL", "DEFAULTS", "USER_ALIAS", "RUNAS_ALIAS", "HOST_ALIAS", "CMND_ALIAS", "CMD_ALIAS"};
    return std::find(kKeywords.begin(), kKeywords.end(), upperCased(user)) != kKeywords.end();
}

} // namespace

bool HelperInstaller::validUser(std::string_view user) {
    // The empty check is needed because std::all_of is true for an empty range.
    return !user.empty() && !isSudoersKeyword(user) && std::all_of(user.begin(), user.end(), isAccountCharacter);
}

std::string HelperInstaller::pmsetRule(std::string_view user) {
    return std::string(user) + " ALL=(ALL) NOPASSWD: /usr/bin/pmset\n";
}

std::string HelperInstaller::shutdownRule(std::string_view user) {
    return std::string(user) + " ALL=(ALL) NOPASSWD: /sbin/shutdown\n";
}

// The rule travels as Base64, whose alphabet holds no quote or backslash, so neither the shell nor
// AppleScript can alter it. visudo checks the temporary copy before install puts it in place. The
// target is appended unquoted and so must be a plain shell word.
std::vector<std::string> HelperInstaller::installationBlock(std::string_view rule, std::string_view target) {
    return {
        R"(work=$(/usr/bin/mktemp -d /tmp/qvn-sudoers.XXXXXXXX))",
        // Every block's folder joins one list, so the last trap set removes
        // them all; mktemp's names hold no space or pattern character.
        R"(made="${made:-} $work" && trap '/bin/rm -rf $made' EXIT)",
        "printf '%s' '" + base64Encoded(rule) + R"(' | /usr/bin/base64 -d > "$work/rule")",
        R"(/bin/chmod 0440 "$work/rule" && /usr/sbin/chown root:wheel "$work/rule")",
        R"(/usr/sbin/visudo -cf "$work/rule")",
        R"(/usr/bin/install -m 0440 -o root -g wheel "$work/rule" )" + std::string(target),
    };
}

std::string HelperInstaller::administratorScript(const std::vector<std::string>& lines) {
    // With this, a failing visudo ends the script before the install line, and the target file
    // stays as it was.
    std::string script = "set -e\n";
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) script += '\n';
        script += lines[index];
    }
    return "do shell script \"" + appleScriptEscaped(script) + "\" with administrator privileges";
}

CommandResult HelperInstaller::runWithAdministratorRights(const std::vector<std::string>& lines) const {
    return parts_.runner->run(kOsascript, {"-e", administratorScript(lines)});
}

bool HelperInstaller::passwordlessPMSetAvailable() const {
    // With -l and a command, sudo only tells whether the command is allowed and does not run it,
    // so these probes change no setting. -n makes it fail instead of asking for a password. All
    // three must be allowed, so a narrower rule that covers only some of them counts as absent.
    const std::vector<std::vector<std::string>> probes{
        {"-n", "-l", "/usr/bin/pmset", "-a", "disablesleep", "1"},
        {"-n", "-l", "/usr/bin/pmset", "-a", "lowpowermode", "1"},
        {"-n", "-l", "/usr/bin/pmset", "-g"},
    };
    return std::all_of(probes.begin(), probes.end(),
                       [&](const auto& arguments) { return parts_.runner->run(kSudo, arguments).ok(); });
}

bool HelperInstaller::passwordlessShutdownAvailable() const {
    return parts_.runner->run(kSudo, {"-n", "-l", kShutdown}).ok();
}

HelperInstallOutcome HelperInstaller::installPrivilegedRules(const std::string& user) const {
    if (!validUser(user)) return {false, kRefusedAccount};
    const bool pmsetPresent = passwordlessPMSetAvailable();
    const bool shutdownPresent = passwordlessShutdownAvailable();
    if (pmsetPresent && shutdownPresent) return {true, "Passwordless rules already present."};

    // Both blocks go into one script, so a single approval covers them. If the second block fails,
    // the first rule may already be in place although the outcome is a failure; a later call
    // probes again and adds only what is absent.
    std::vector<std::string> lines;
    if (!pmsetPresent) append(lines, installationBlock(pmsetRule(user), pmsetSudoers));
    if (!shutdownPresent) append(lines, installationBlock(shutdownRule(user), shutdownSudoers));
    const CommandResult result = runWithAdministratorRights(lines);
    if (!result.ok()) return {false, "Administrator approval failed: " + result.output};
    return {true, "Passwordless rules installed."};
}

HelperInstallOutcome HelperInstaller::installShutdownRule(const std::string& user) const {
    if (!validUser(user)) return {false, kRefusedAccount};
    if (passwordlessShutdownAvailable()) return {true, "Shutdown rule already present."};
    const CommandResult result = runWithAdministratorRights(installationBlock(shutdownRule(user), shutdownSudoers));
    if (!result.ok()) return {false, result.output};
    return {true, "Shutdown rule installed."};
}

// Without a working rule, -n makes this fail at once rather than wait for a password. A restart
// runs "shutdown -r now", otherwise "shutdown -h now".
CommandResult HelperInstaller::shutdown(bool restart) const {
    return parts_.runner->run(kSudo, {"-n", kShutdown, restart ? "-r" : "-h", "now"});
}

} // namespace qvn
