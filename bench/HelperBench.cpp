// qvn-helper under load, beside what a client would otherwise run itself:
// a STATUS round trip through the helper beside `sudo -n /usr/bin/pmset -g`
// run directly, 50 clients at once beside 50 direct runs at once, and the
// round trip again after a burst of 1000 connections. Both sides use the
// same stand-ins, in a temporary platform root that allows `pmset`.

#include "QVNCore/Process/BoundedProcess.hpp"
#include "platform/Descriptors.hpp"
#include "platform/PlatformRoot.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/PrivateHelper.hpp"
#include "support/PrivatePlatform.hpp"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBurstClients = 50;
constexpr int kLargeBurst = 1000;

fs::path g_socket;

std::string status() { return qvn::testing::controlExchange(g_socket.string(), "STATUS", true).value_or("cannot connect"); }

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
    std::vector<qvn::platform::FileDescriptor> fds;
    for (int at = 0; at < kLargeBurst; ++at) {
        if (auto fd = qvn::testing::connectTo(g_socket.string()); fd.isOpen()) fds.push_back(std::move(fd));
    }
    for (const auto& fd : fds) {
        qvn::platform::writeAll(fd.get(), "STATUS");
        ::shutdown(fd.get(), SHUT_WR);
    }
    for (const auto& fd : fds) qvn::platform::readToEnd(fd.get());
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
        ::setenv(qvn::platform::kPlatformRootVariable, platform_.root().c_str(), 1);
        ::setenv("HOME", platform_.home().c_str(), 1);
        g_socket = platform_.root().parent_path() / "helper.sock";
        helper_ = std::make_unique<qvn::testing::PrivateHelper>(platform_, g_socket);
    }

private:
    qvn::testing::PrivatePlatform platform_;
    std::unique_ptr<qvn::testing::PrivateHelper> helper_;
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
