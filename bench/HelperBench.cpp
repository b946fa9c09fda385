// qvn-helper under load, beside what a client would otherwise run itself:
// a STATUS round trip through the helper beside `sudo -n /usr/bin/pmset -g`
// run directly, 50 clients at once beside 50 direct runs at once, and the
// round trip again after a burst of 1000 connections. Both sides use the
// same stand-ins, in a temporary platform root that allows `pmset`.

#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

#include <benchmark/benchmark.h>

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBurstClients = 50;
constexpr int kLargeBurst = 1000;

fs::path g_socket;

int connectTo(const fs::path& path) {
    const auto address = qvn::unixSocketAddress(path.string());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0) {
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

std::string readReply(int fd) {
    std::string reply;
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) reply.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    return reply;
}

std::string status() {
    const int fd = connectTo(g_socket);
    if (fd < 0) return "cannot connect";
    ::send(fd, "STATUS", 6, MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    return readReply(fd);
}

bool sudoPmset() {
    try {
        return qvn::BoundedProcess::run("/usr/bin/sudo", {"-n", "/usr/bin/pmset", "-g"}, 4.0).status == 0;
    } catch (const qvn::BoundedProcessError&) {
        return false;
    }
}

// Runs `job` on `count` threads at once; false when any run failed.
bool allAtOnce(int count, const std::function<bool()>& job) {
    std::vector<char> succeeded(static_cast<std::size_t>(count), 0);
    std::vector<std::thread> threads;
    for (int at = 0; at < count; ++at) threads.emplace_back([&, at] { succeeded[static_cast<std::size_t>(at)] = job(); });
    for (auto& thread : threads) thread.join();
    return std::all_of(succeeded.begin(), succeeded.end(), [](char ok) { return ok != 0; });
}

void StatusThroughHelper(benchmark::State& state) {
    for (auto _ : state) {
        if (status() != "0") state.SkipWithError("STATUS failed");
    }
}

void SudoPmsetDirect(benchmark::State& state) {
    for (auto _ : state) {
        if (!sudoPmset()) state.SkipWithError("sudo -n pmset -g failed");
    }
}

void BurstThroughHelper(benchmark::State& state) {
    for (auto _ : state) {
        if (!allAtOnce(kBurstClients, [] { return status() == "0"; })) state.SkipWithError("STATUS failed");
    }
}

void BurstDirect(benchmark::State& state) {
    for (auto _ : state) {
        if (!allAtOnce(kBurstClients, sudoPmset)) state.SkipWithError("sudo -n pmset -g failed");
    }
}

// Every connection is open before the first request is written, so the
// helper holds all of them at once.
void largeBurst() {
    std::vector<int> fds;
    for (int at = 0; at < kLargeBurst; ++at) {
        const int fd = connectTo(g_socket);
        if (fd >= 0) fds.push_back(fd);
    }
    for (const int fd : fds) {
        ::send(fd, "STATUS", 6, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
    }
    for (const int fd : fds) readReply(fd);
}

void StatusAfterLargeBurst(benchmark::State& state) {
    largeBurst();
    for (auto _ : state) {
        if (status() != "0") state.SkipWithError("STATUS failed");
    }
}

BENCHMARK(StatusThroughHelper)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SudoPmsetDirect)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BurstThroughHelper)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BurstDirect)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StatusAfterLargeBurst)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each benchmark's real time per iteration for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// A temporary platform root that allows `pmset`, a temporary home, and the
// helper serving a private socket in it.
class HelperUnderTest {
public:
    HelperUnderTest() {
        std::string pattern = (fs::temp_directory_path() / "qvn-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        base_ = pattern;
        const fs::path root = base_ / "platform-root";
        fs::copy(QVN_BUILT_PLATFORM_ROOT, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::ofstream(root / fs::path(qvn::HelperInstaller::pmsetSudoers).relative_path())
            << qvn::HelperInstaller::pmsetRule(::getpwuid(::getuid())->pw_name);
        fs::create_directories(base_ / "home");
        ::setenv(qvn::platform::kPlatformRootVariable, root.c_str(), 1);
        ::setenv("HOME", (base_ / "home").c_str(), 1);
        g_socket = base_ / "helper.sock";

        qvn::platform::SpawnRequest request;
        request.executable = QVN_BUILD_BIN_DIR "/qvn-helper";
        request.arguments = {"--socket", g_socket.string()};
        pid_ = qvn::platform::spawnProcess(request);
        for (int attempt = 0; attempt < 500 && status() != "0"; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~HelperUnderTest() {
        ::kill(pid_, SIGTERM);
        qvn::platform::waitForExit(pid_);
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    HelperUnderTest(const HelperUnderTest&) = delete;
    HelperUnderTest& operator=(const HelperUnderTest&) = delete;

private:
    fs::path base_;
    pid_t pid_ = -1;
};

void printRatio(const std::map<std::string, double>& times, const std::string& label, const std::string& measured,
                const std::string& against, double goal) {
    const auto top = times.find(measured);
    const auto bottom = times.find(against);
    if (top == times.end() || bottom == times.end() || bottom->second <= 0) return;
    const double ratio = top->second / bottom->second;
    std::cout << label << ": " << top->second << " ms / " << bottom->second << " ms = " << ratio << " (goal <= "
              << goal << ")\n";
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    HelperUnderTest helper;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "\nRatios (helper / direct):\n";
    const auto& times = reporter.times;
    printRatio(times, "STATUS round trip vs sudo -n pmset -g", "StatusThroughHelper/real_time", "SudoPmsetDirect/real_time",
               1.2);
    printRatio(times, "50 clients at once vs 50 direct runs", "BurstThroughHelper/real_time", "BurstDirect/real_time", 1.5);
    printRatio(times, "STATUS after 1000 connections vs before", "StatusAfterLargeBurst/real_time",
               "StatusThroughHelper/real_time", 1.0);
    benchmark::Shutdown();
}
