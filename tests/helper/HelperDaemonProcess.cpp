/*
 * Starts a helper binary as a child process and talks to it over a Unix socket. The constructor
 * sends the child's standard error to a file, and errorOutput and waitUntilListening work by
 * rereading that file. The flag reaped_ links waitForExit and the destructor, so that the child's
 * exit is collected once. A request goes through a SentRequest, which exchange creates, reads to
 * the end and drops in one step.
 */
#include "HelperDaemonProcess.hpp"
#include "platform/Posix.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "support/ProcessWait.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace qvn::testing {

SentRequest::SentRequest(const std::filesystem::path& path, const std::string& request)
    : socket_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (!socket_.isOpen()) throw std::runtime_error("socket failed");
    const timeval timeout{15, 0};
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const auto address = unixSocketAddress(path.string());
    if (!address ||
        ::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        throw std::runtime_error("cannot connect to " + path.string());
    }
    std::size_t sent = 0;
    // One send may take only part of a long request, so the loop goes on after the bytes already
    // sent. A failed send ends it without an exception, so that reply can still read what the
    // daemon answered before closing. MSG_NOSIGNAL keeps a closed peer from ending the test
    // process with SIGPIPE.
    while (sent < request.size()) {
        const auto count = ::send(socket_.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
    }
    ::shutdown(socket_.get(), SHUT_WR);
}

std::string SentRequest::reply() {
    std::string reply;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(socket_.get(), buffer, sizeof buffer)) > 0) reply.append(buffer, static_cast<std::size_t>(count));
    return reply;
}

HelperDaemonProcess::HelperDaemonProcess(std::vector<std::string> arguments, std::filesystem::path stderrFile)
    : stderrFile_(std::move(stderrFile)) {
    // Inserted before the pointers below are taken, because growing the vector could leave them
    // dangling.
    arguments.insert(arguments.begin(), QVN_BUILD_BIN_DIR "/qvn-helper");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Truncated so that waitUntilListening cannot match a line from an earlier run.
    const int errorFd = ::open(stderrFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errorFd < 0) throw std::runtime_error("cannot open " + stderrFile_.string());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(errorFd, STDERR_FILENO);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(errorFd);
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

HelperDaemonProcess::~HelperDaemonProcess() {
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    platform::waitForExit(pid_);
}

std::optional<int> HelperDaemonProcess::waitForExit(std::chrono::milliseconds limit) {
    // Once reaped, the pid may belong to another process, so a later call gives no status.
    if (reaped_) return std::nullopt;
    std::optional<platform::ExitStatus> ended;
    waitUntil([&] { return (ended = platform::exitIfEnded(pid_)).has_value(); }, limit);
    reaped_ = ended.has_value();
    if (!ended) return std::nullopt;
    return ended->shellCode();
}

std::string HelperDaemonProcess::errorOutput() const {
    std::ifstream stream(stderrFile_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

bool HelperDaemonProcess::waitUntilListening(std::chrono::milliseconds limit) const {
    return waitUntil([&] { return errorOutput().find("listening on ") != std::string::npos; }, limit);
}

std::string exchange(const std::filesystem::path& path, const std::string& request) {
    return SentRequest(path, request).reply();
}

} // namespace qvn::testing
