// The helper under load: descriptors running out, more idle clients than
// workers, oversized requests.

#include "HelperDaemonFixture.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace qvn {
namespace {

using std::chrono::seconds;

// Connections that send nothing and keep the daemon's workers waiting for
// their requests until they close.
class IdleClients {
public:
    // Stops early when the daemon's backlog stays full for a second.
    IdleClients(const fs::path& path, int count) {
        for (int opened = 0; opened < count; ++opened) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (!testing::waitUntil([&] { return connect(fd, path); }, std::chrono::seconds(1))) {
                ::close(fd);
                break;
            }
            fds_.push_back(fd);
        }
    }
    ~IdleClients() { closeAll(); }
    IdleClients(const IdleClients&) = delete;
    IdleClients& operator=(const IdleClients&) = delete;

    std::size_t size() const { return fds_.size(); }
    void closeAll() {
        for (int fd : fds_) ::close(fd);
        fds_.clear();
    }

private:
    static bool connect(int fd, const fs::path& path) {
        const auto address = unixSocketAddress(path.string());
        return ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0;
    }

    std::vector<int> fds_;
};

// A field of /proc/<pid>/status ("Threads", "VmRSS") as a number.
std::optional<long> statusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with(name + ":")) continue;
        std::istringstream value(line.substr(name.size() + 1));
        long number = 0;
        if (value >> number) return number;
    }
    return std::nullopt;
}

long threads(pid_t pid) { return statusField(pid, "Threads").value_or(-1); }

// Under a limit of 32 descriptors, a hundred idle clients take only the
// connections the limit leaves room for: the daemon never runs out of
// descriptors, and a request is answered while they stay connected.
TEST_F(HelperDaemon, IdleClientsUnderASmallLimitLeaveItsDescriptorsFree) {
#ifdef QVN_SANITIZED
    GTEST_SKIP() << "a sanitizer opens descriptors of its own to check memory, and fails there without them";
#endif
    auto daemon = serve();
    const rlimit few{32, 32};
    ASSERT_EQ(::prlimit(daemon->pid(), RLIMIT_NOFILE, &few, nullptr), 0);

    IdleClients idle(socketPath(), 100);
    ASSERT_GT(idle.size(), 32u);
    const auto answers = [&] {
        try {
            return ask("STATUS") == "0";
        } catch (const std::runtime_error&) {
            return false;
        }
    };
    EXPECT_TRUE(testing::waitUntil(answers, seconds(20))) << daemon->errorOutput();
    EXPECT_EQ(daemon->errorOutput().find("accept failed"), std::string::npos) << daemon->errorOutput();
}

// Idle clients hold no worker: a request is answered at once beside a
// thousand of them, and the daemon's threads stay bounded.
TEST_F(HelperDaemon, IdleClientsDelayNoRequestAndHoldNoThread) {
    auto daemon = serve();
    ASSERT_EQ(ask("STATUS"), "0");
    const long threadsBefore = threads(daemon->pid());

    IdleClients idle(socketPath(), 1000);
    ASSERT_GT(idle.size(), 200u);
    auto status = std::async(std::launch::async, [&] { return ask("STATUS"); });
    ASSERT_EQ(status.wait_for(seconds(20)), std::future_status::ready) << "a request may take 30 s";
    EXPECT_EQ(status.get(), "0");
    EXPECT_LE(threads(daemon->pid()), threadsBefore + 1);
}

// No command word comes near 64 KiB; a longer request is refused without
// being held in memory.
TEST_F(HelperDaemon, RefusesRequestsLongerThan64KiB) {
    auto daemon = serve();
    const auto padded = [](std::size_t length) { return "STATUS" + std::string(length - 6, ' '); };
    const std::pair<std::string, const char*> cases[] = {
        {padded(64 * 1024), "0"},
        {padded(64 * 1024 + 1), "ERR"},
        {padded(1024 * 1024), "ERR"},
    };
    for (const auto& [request, reply] : cases) EXPECT_EQ(ask(request), reply) << request.size() << " bytes";
}

} // namespace
} // namespace qvn
