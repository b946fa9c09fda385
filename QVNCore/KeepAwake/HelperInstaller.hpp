#pragma once
// Puts qvn-helper in place as the per-user launch agent com.qvn.helper.v3
// and brings it into service without leaving the user without a working
// helper: the new program must answer on a private socket before anything
// running is touched, and when the new generation never serves, v2 comes
// back. It also writes the two password-less sudoers rules (pmset for the
// helper, shutdown for Nuclear) through one administrator prompt, and runs
// the shutdown itself.
//
// Every operation blocks its thread (sleeps, probes, child processes
// without a time limit): callers run them on background tasks.

#include "QVNCore/KeepAwake/CommandResult.hpp"
#include "QVNCore/KeepAwake/HelperCommandRunning.hpp"
#include "QVNCore/KeepAwake/HelperInstallOutcome.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

class HelperInstaller {
public:
    using StatusProbe = std::function<std::optional<std::string>(const std::string& socketPath)>;
    using CandidateCheck = std::function<bool(const std::filesystem::path& binary, const std::string& socketPath)>;
    using ProcessPathLookup = std::function<std::optional<std::string>(pid_t pid)>;
    using FilePresence = std::function<bool(const std::string& path)>;

    // What the installer works with; system() gives the system's own, and
    // tests start from those and replace what they fake.
    struct Parts {
        std::filesystem::path home;
        std::shared_ptr<HelperCommandRunning> runner;
        std::uint32_t uid = 0;
        StatusProbe probe;
        // Empty: verifyHelper with `probe`.
        CandidateCheck verifyCandidate;
        ProcessPathLookup processPath;
        FilePresence socketPresent;
        int servingAttempts = 200;

        static Parts system();
    };

    static constexpr const char* currentLabel = "com.qvn.helper.v3";
    static constexpr const char* previousLabel = "com.qvn.helper.v2";
    static constexpr const char* legacyLabel = "com.qvn.helper";
    static constexpr const char* defaultSocket = kHelperDefaultSocketPath;
    static constexpr const char* pmsetSudoers = "/etc/sudoers.d/quorvane-app-native-pmset";
    static constexpr const char* shutdownSudoers = "/etc/sudoers.d/quorvane-app-shutdown";

    // servingAttempts below 1 count as 1.
    explicit HelperInstaller(Parts parts = Parts::system());

    const std::filesystem::path& home() const { return parts_.home; }
    int servingAttempts() const { return parts_.servingAttempts; }
    std::filesystem::path helperURL() const;
    std::filesystem::path pidFileURL() const;
    std::filesystem::path launchAgentURL() const;
    std::filesystem::path previousAgentURL() const;

    // Copies the program through a staging file beside it, so the installed
    // one is replaced in one step, and writes the launch-agent definition.
    HelperInstallOutcome installFiles(const std::filesystem::path& source) const;
    static std::string launchAgentPlist(std::string_view helperPath);

    HelperInstallOutcome activate() const;
    // Whether the process named by the pid file is the installed program
    // and the default socket answers a status.
    bool v3Serving() const;
    HelperInstallOutcome restorePrevious() const;
    void retireLegacyHelpers() const;

    // One STATUS exchange with one-second time-outs; nothing when nobody
    // answers, or when the server runs as neither this user nor root.
    static std::optional<std::string> statusOverSocket(const std::string& socketPath);
    // Runs `binary --socket socketPath` until it answers a status (about two
    // seconds at most), then terminates it.
    static bool verifyHelper(const std::filesystem::path& binary, const std::string& socketPath,
                             const StatusProbe& probe);

    // Privileged rules (sudoers.d) and shutdown.
    HelperInstallOutcome installPrivilegedRules(const std::string& user) const;
    HelperInstallOutcome installShutdownRule(const std::string& user) const;
    bool passwordlessPMSetAvailable() const;
    bool passwordlessShutdownAvailable() const;
    // true restarts, false halts.
    CommandResult shutdown(bool restart) const;

    static bool validUser(std::string_view user);
    static std::string pmsetRule(std::string_view user);
    static std::string shutdownRule(std::string_view user);
    // The six shell lines that check one rule with visudo and install it.
    static std::vector<std::string> installationBlock(std::string_view rule, std::string_view target);
    // `do shell script "…" with administrator privileges` for the script
    // "set -e" followed by `lines`.
    static std::string administratorScript(const std::vector<std::string>& lines);

private:
    // Exactly "0" or "1", as only qvn-helper answers a status.
    static bool isStatusReply(const std::optional<std::string>& reply);
    CommandResult launchctl(const std::vector<std::string>& arguments) const;
    std::string serviceTarget(std::string_view label) const;
    bool verifyInstalledProgram() const;
    void waitForDefaultSocketToGo() const;
    std::string diagnostic() const;
    std::optional<pid_t> pidFromFile() const;
    CommandResult runWithAdministratorRights(const std::vector<std::string>& lines) const;

    Parts parts_;
};

} // namespace qvn
