#pragma once
// The real qvn-helper binary run as a test's child, with its standard error
// kept in a file, and the raw one-request exchange of its socket protocol.

#include "platform/Descriptors.hpp"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn::testing {

class HelperDaemonProcess {
public:
    // Starts build/bin/qvn-helper with `arguments`; it inherits this
    // process's environment (platform root, HOME).
    HelperDaemonProcess(std::vector<std::string> arguments, std::filesystem::path stderrFile);
    // Kills the daemon when it is still running.
    ~HelperDaemonProcess();
    HelperDaemonProcess(const HelperDaemonProcess&) = delete;
    HelperDaemonProcess& operator=(const HelperDaemonProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status once the process has exited within `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
    std::string errorOutput() const;
    // Whether the daemon logged that it listens within `limit`.
    bool waitUntilListening(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::filesystem::path stderrFile_;
};

// A request written whole and half-closed, its reply not read yet: the
// daemon has it (or its listen backlog does) from construction on.
class SentRequest {
public:
    // Throws when the daemon cannot be reached.
    SentRequest(const std::filesystem::path& path, const std::string& request);
    // Reads to the end, waiting at most 15 s for each part.
    std::string reply();

private:
    platform::FileDescriptor socket_;
};

// Connects, writes `request`, half-closes and reads the reply to the end.
// A daemon that refuses a request unread may end the connection while it is
// still written or read: the reply is then what arrived before.
std::string exchange(const std::filesystem::path& path, const std::string& request);

} // namespace qvn::testing
