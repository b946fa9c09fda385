/*
 * Places the helper program and its launch-agent definition under the home folder given in Parts.
 * installFiles checks the source, creates both folders, swaps the program in through a staging
 * file and writes the definition last. A failed check, copy or write ends the run with an outcome
 * carrying the text to show, and steps already done are not undone.
 */
#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"
#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/HomeFolder.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

namespace qvn {
namespace {

namespace fs = std::filesystem;

bool pathExists(const std::string& path) {
    std::error_code error;
    // Looks at the entry itself without following a link, so a dangling symbolic link still counts
    // as present.
    return fs::exists(fs::symlink_status(path, error));
}

HelperInstallOutcome failure(const std::string& message) { return {false, message}; }

std::string describe(const fs::path& path, const std::error_code& error) {
    return "The file " + path.string() + " could not be used: " + error.message();
}

// The path as XML text: a home folder holding "&" or "<" must neither break
// the definition nor change what it says.
std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    // Each source character is looked at once, so the ampersand that begins a replacement is not
    // escaped again.
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The quarantine mark a download carries; on Linux extended attributes
// outside a namespace are user attributes.
void removeQuarantine(const fs::path& file) { ::removexattr(file.c_str(), "user.com.apple.quarantine"); }

// The mode is set and the mark removed before the rename, so the target path never shows a
// half-copied or non-executable program. On an error the staging file may stay behind; the next
// installFiles clears it.
std::error_code copyIntoPlace(const fs::path& source, const fs::path& staging, const fs::path& target) {
    std::error_code error;
    fs::copy_file(source, staging, error);
    if (error) return error;
    fs::permissions(staging, fs::perms(0755), error);
    if (error) return error;
    removeQuarantine(staging);
    // A rename replaces an installed program in one step and moves a new one.
    fs::rename(staging, target, error);
    return error;
}

} // namespace

HelperInstaller::Parts HelperInstaller::Parts::system() {
    Parts parts;
    parts.home = homeFolder();
    parts.runner = std::make_shared<ProcessCommandRunner>();
    parts.uid = ::getuid();
    parts.probe = HelperInstaller::statusOverSocket;
    parts.processPath = [](pid_t pid) { return executablePath(pid); };
    parts.socketPresent = pathExists;
    return parts;
}

HelperInstaller::HelperInstaller(Parts parts) : parts_(std::move(parts)) {
    parts_.servingAttempts = std::max(parts_.servingAttempts, 1);
}

fs::path HelperInstaller::helperURL() const { return parts_.home / ".qvn" / "qvn-helper"; }

fs::path HelperInstaller::pidFileURL() const { return parts_.home / ".qvn" / "qvn-helper.pid"; }

fs::path HelperInstaller::launchAgentURL() const {
    // The file name and the Label inside the definition both come from currentLabel, here giving
    // com.qvn.helper.v3.plist, so the two stay in step.
    return parts_.home / "Library" / "LaunchAgents" / (std::string(currentLabel) + ".plist");
}

fs::path HelperInstaller::previousAgentURL() const {
    return parts_.home / "Library" / "LaunchAgents" / (std::string(previousLabel) + ".plist");
}

HelperInstallOutcome HelperInstaller::installFiles(const fs::path& source) const {
    std::error_code error;
    const auto size = fs::file_size(source, error);
    if (error) return failure(describe(source, error));
    // Checked before any folder or file is touched, so an empty source leaves an installed helper
    // as it was.
    if (size < 1) return failure("Bundled helper is empty.");

    for (const fs::path& folder : {helperURL().parent_path(), launchAgentURL().parent_path()}) {
        fs::create_directories(folder, error);
        if (error) return failure(describe(folder, error));
    }
    fs::path staging = helperURL();
    staging += ".new";
    // copy_file without options refuses an existing target, so a leftover from an interrupted run
    // would block every later install. A missing leftover is no error, and a failed removal shows
    // up in the copy.
    fs::remove(staging, error);
    if (const auto copyError = copyIntoPlace(source, staging, helperURL())) {
        return failure(describe(helperURL(), copyError));
    }
    // The new program is already in place here, so a failure leaves it beside whatever definition
    // was there before.
    try {
        writeFileAtomically(launchAgentURL(), launchAgentPlist(helperURL().string()));
    } catch (const std::system_error& writeError) {
        return failure(writeError.what());
    }
    return {true, "Helper files installed."};
}

std::string HelperInstaller::launchAgentPlist(std::string_view helperPath) {
    // The size must match the number of lines: a larger one would add empty strings, and so stray
    // newlines, at the end.
    const std::array<std::string, 24> lines{
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">)",
        R"(<plist version="1.0">)",
        "<dict>",
        "    <key>Label</key>",
        "    <string>" + std::string(currentLabel) + "</string>",
        "    <key>ProgramArguments</key>",
        "    <array>",
        "        <string>" + xmlEscaped(helperPath) + "</string>",
        "    </array>",
        "    <key>RunAtLoad</key>",
        "    <true/>",
        "    <key>KeepAlive</key>",
        "    <true/>",
        "    <key>ThrottleInterval</key>",
        "    <integer>1</integer>",
        "    <key>ProcessType</key>",
        "    <string>Standard</string>",
        "    <key>StandardOutPath</key>",
        "    <string>/tmp/qvn-helper.log</string>",
        "    <key>StandardErrorPath</key>",
        "    <string>/tmp/qvn-helper.err</string>",
        "</dict>",
        "</plist>",
    };
    std::string text;
    for (const std::string& line : lines) {
        // Newlines go only between lines, so the text ends right after the closing plist tag.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

} // namespace qvn
