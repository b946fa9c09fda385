/*
 * Replaces the helper running under launchd with the installed one, and brings the previous one
 * back if that fails. activate first has the new binary answer on a temporary socket, then boots
 * out the old labels, waits for the default socket to go, bootstraps the new agent and polls
 * v3Serving. Nothing that is running is touched before the first check passes, and failures after
 * that point go through restorePrevious. Commands, socket probes and process look-ups are reached
 * through parts_.
 */
#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Text.hpp"
#include "QVNCore/Support/Uuid.hpp"

#include <charconv>
#include <chrono>
#include <system_error>
#include <thread>

namespace qvn {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLaunchctl = "/bin/launchctl";
constexpr auto kPause = std::chrono::milliseconds(50);
// With kPause this allows 60 x 50 ms, about 3 s of waiting, plus the time the checks take.
constexpr int kSocketGoneAttempts = 60;
constexpr int kRestoreAttempts = 40;

void pause() { std::this_thread::sleep_for(kPause); }

// A std::system_error becomes nothing, so callers handle it like a missing file; any other
// exception passes through.
std::optional<std::string> trimmedFile(const fs::path& path) {
    try {
        return trimWhitespaceAndNewlines(decodeUtf8Lossy(readWholeFile(path)));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// A signed 32-bit decimal with an optional sign, greater than 1 (0 and 1
// never name a helper).
std::optional<pid_t> helperPid(std::string_view text) {
    // std::from_chars accepts a leading minus but no plus, so one plus is removed first; a second
    // one still fails to parse.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "123abc", and a number beyond 32 bits such as
    // 2147483648 sets error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 1) return std::nullopt;
    return static_cast<pid_t>(value);
}

// v3Serving passes both paths through here, so a symbolic link does not make one program look like
// two. If resolving fails, the path is compared as given.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    const fs::path result = fs::weakly_canonical(path, error);
    return error ? path : result;
}

} // namespace

CommandResult HelperInstaller::launchctl(const std::vector<std::string>& arguments) const {
    return parts_.runner->run(kLaunchctl, arguments);
}

std::string HelperInstaller::serviceTarget(std::string_view label) const {
    return "gui/" + std::to_string(parts_.uid) + "/" + std::string(label);
}

bool HelperInstaller::verifyInstalledProgram() const {
    const std::string socketPath = "/tmp/qvn-verify-" + Uuid::random().text().substr(0, 8) + ".sock";
    const bool answered = parts_.verifyCandidate ? parts_.verifyCandidate(helperURL(), socketPath)
                                                 : verifyHelper(helperURL(), socketPath, parts_.probe);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing, so the verdict in answered is
    // still returned.
    fs::remove(socketPath, ignored);
    return answered;
}

void HelperInstaller::waitForDefaultSocketToGo() const {
    // Running out of attempts is not reported; activate carries on with the bootstrap either way.
    for (int attempt = 0; attempt < kSocketGoneAttempts && parts_.socketPresent(defaultSocket); ++attempt) pause();
}

HelperInstallOutcome HelperInstaller::activate() const {
    std::error_code error;
    if (!fs::exists(helperURL(), error)) return {false, "Helper binary is missing."};
    if (!verifyInstalledProgram()) {
        return {false, "New helper did not answer STATUS; the previous helper was left running."};
    }
    // The results are ignored because a label that is not loaded makes bootout fail, which is
    // normal here. The current label is included because launchd refuses to bootstrap a label that
    // is still loaded.
    for (const char* label : {previousLabel, legacyLabel, currentLabel}) launchctl({"bootout", serviceTarget(label)});
    waitForDefaultSocketToGo();
    // A label launchd holds as disabled cannot be bootstrapped, so this must come first.
    launchctl({"enable", serviceTarget(currentLabel)});

    const CommandResult bootstrap =
        launchctl({"bootstrap", "gui/" + std::to_string(parts_.uid), launchAgentURL().string()});
    if (!bootstrap.ok()) {
        launchctl({"bootout", serviceTarget(currentLabel)});
        return {false, "launchctl bootstrap failed: " + bootstrap.output + ". " + restorePrevious().message};
    }
    for (int attempt = 0; attempt < parts_.servingAttempts; ++attempt) {
        if (v3Serving()) return {true, "Helper v3 bootstrapped."};
        pause();
    }
    // Taken before restorePrevious boots out the current label; afterwards it would describe the
    // wrong helper.
    const std::string diagnosis = diagnostic();
    return {false, "Helper v3 bootstrapped but never answered on its own socket (" + diagnosis + "). " +
                       restorePrevious().message};
}

std::optional<pid_t> HelperInstaller::pidFromFile() const {
    const auto text = trimmedFile(pidFileURL());
    return text ? helperPid(*text) : std::nullopt;
}

// A status reply alone is not enough, since the previous helper answers on the same default
// socket. The pid file must also name a live process whose program is the installed binary.
bool HelperInstaller::v3Serving() const {
    const auto pid = pidFromFile();
    if (!pid) return false;
    const auto running = parts_.processPath(*pid);
    if (!running || resolved(*running) != resolved(helperURL())) return false;
    return isStatusReply(parts_.probe(defaultSocket));
}

std::string HelperInstaller::diagnostic() const {
    const auto text = trimmedFile(pidFileURL());
    std::string result = "pid file " + text.value_or("missing");
    // The raw text is reported even when helperPid refuses it: a file holding "1" gives "pid file
    // 1" with no process part.
    if (const auto pid = text ? helperPid(*text) : std::nullopt) {
        result += ", process " + parts_.processPath(*pid).value_or("not found");
    }
    return result + ", socket " + parts_.probe(defaultSocket).value_or("no answer");
}

// activate uses only the message from here, so a successful restore still leaves the activation
// reported as failed.
HelperInstallOutcome HelperInstaller::restorePrevious() const {
    launchctl({"bootout", serviceTarget(currentLabel)});
    std::error_code error;
    if (!fs::exists(previousAgentURL(), error)) return {false, "No previous helper to restore."};
    launchctl({"enable", serviceTarget(previousLabel)});
    const CommandResult bootstrap =
        launchctl({"bootstrap", "gui/" + std::to_string(parts_.uid), previousAgentURL().string()});
    if (!bootstrap.ok()) return {false, "Could not restore v2: " + bootstrap.output};
    for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
        if (isStatusReply(parts_.probe(defaultSocket))) return {true, "Restored helper v2."};
        pause();
    }
    return {false, "v2 bootstrapped but did not answer STATUS."};
}

void HelperInstaller::retireLegacyHelpers() const {
    for (const char* label : {previousLabel, legacyLabel}) {
        launchctl({"bootout", serviceTarget(label)});
        // bootout ends the job loaded now, while disable persists and keeps it from loading at a
        // later login. This is why restorePrevious enables the previous label before its
        // bootstrap.
        launchctl({"disable", serviceTarget(label)});
    }
}

} // namespace qvn
