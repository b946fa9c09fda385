// One `status` request over the control socket: a client thread connects,
// sends the line and reads the reply to the server's close, while the real
// AppState runs on a main loop of its own thread. Reports the median and
// the 99th percentile per request, beside `pmset -g` run directly, which is
// what a script would otherwise run to see whether the Mac may sleep. Both
// use a temporary platform root, home and configuration folder.

#include "QuorvaneApp/State/Control/AppControl.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/Poller.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/PrivatePlatform.hpp"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

// The application's main loop in miniature: jobs run on the thread that
// calls run(), in due order, on the real clock.
class MainLoop final : public qvn::MainExecutor {
public:
    ~MainLoop() override { close(); }

    void post(Job job) override { postAfter(qvn::Duration::zero(), std::move(job)); }

    void postAfter(qvn::Duration delay, Job job) override {
        const std::lock_guard lock(mutex_);
        queue_.emplace(std::pair(now() + std::max(delay, qvn::Duration::zero()), sequence_++), std::move(job));
        changed_.notify_one();
    }

    qvn::TimePoint now() const override { return qvn::Clock::now(); }

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopped_) {
            if (queue_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto first = queue_.begin();
            if (first->first.first > now()) {
                changed_.wait_until(lock, first->first.first);
                continue;
            }
            Job job = std::move(first->second);
            queue_.erase(first);
            lock.unlock();
            job();
            lock.lock();
        }
    }

    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<qvn::TimePoint, std::uint64_t>, Job> queue_;
    std::uint64_t sequence_ = 0;
    bool stopped_ = false;
};

// A temporary platform root, home and configuration folder, and the app's
// state, API and server built and run on the main loop's thread.
class AppUnderTest {
public:
    AppUnderTest() {
        ::setenv(qvn::platform::kPlatformRootVariable, platform_.root().c_str(), 1);
        ::setenv("HOME", platform_.home().c_str(), 1);
        ::setenv("QVN_CONFIG_DIR", platform_.configDir().c_str(), 1);
        socket_ = qvn::controlSocketPath(configURL());

        std::promise<bool> started;
        auto listening = started.get_future();
        loopThread_ = std::thread([this, &started] {
            build();
            started.set_value(control_->start());
            loop_.run();
            control_->stop();
        });
        if (!listening.get()) throw std::runtime_error("the control server did not start");
    }

    ~AppUnderTest() {
        loop_.stop();
        loopThread_.join();
        control_.reset();
        state_.reset();
    }
    AppUnderTest(const AppUnderTest&) = delete;
    AppUnderTest& operator=(const AppUnderTest&) = delete;

    const fs::path& socket() const { return socket_; }

private:
    // The machine's own parts, which the temporary root stands in for, but
    // for the folders, the helper socket and the network.
    void build() {
        qvn::AppEnvironment environment = qvn::AppEnvironment::system(loop_, std::make_shared<qvn::platform::Poller>());
        environment.helperSocketPath = (platform_.root().parent_path() / "helper.sock").string();
        environment.configURL = configURL();
        environment.feedbackTransport = [](qvn::HTTPRequest) -> qvn::Task<qvn::HTTPResponse> {
            throw std::runtime_error("no network in the benchmark");
            co_return qvn::HTTPResponse{};
        };
        state_ = qvn::AppState::make(std::move(environment));
        control_ = std::make_unique<qvn::AppControl>(state_, [] {}, socket_);
    }

    fs::path configURL() const { return platform_.configDir() / "config.json"; }

    qvn::testing::PrivatePlatform platform_;
    fs::path socket_;
    MainLoop loop_;
    std::shared_ptr<qvn::AppState> state_;
    std::unique_ptr<qvn::AppControl> control_;
    std::thread loopThread_;
};

AppUnderTest* g_app = nullptr;

std::string statusRoundTrip() {
    return qvn::testing::controlExchange(g_app->socket().string(), "{\"id\":\"b\",\"command\":\"status\"}\n", false)
        .value_or("");
}

bool pmsetDirect() {
    try {
        return qvn::BoundedProcess::run("/usr/bin/pmset", {"-g"}, 4.0).status == 0;
    } catch (const qvn::BoundedProcessError&) {
        return false;
    }
}

double quantile(std::vector<double> seconds, double fraction) {
    if (seconds.empty()) return 0;
    std::sort(seconds.begin(), seconds.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(seconds.size() - 1) + 0.5);
    return seconds[std::min(at, seconds.size() - 1)];
}

// Times each request on its own, for the median and the tail.
void timedRequests(benchmark::State& state, bool (*request)()) {
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = request();
        seconds.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
        if (!ok) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    state.counters["median_us"] = quantile(seconds, 0.5) * 1e6;
    state.counters["p99_us"] = quantile(seconds, 0.99) * 1e6;
}

void StatusOverControlSocket(benchmark::State& state) {
    timedRequests(state, [] {
        const std::string reply = statusRoundTrip();
        return reply.starts_with("{") && reply.ends_with("\n") && reply.find("\"ok\":true") != std::string::npos;
    });
}

void PmsetDirect(benchmark::State& state) { timedRequests(state, pmsetDirect); }

BENCHMARK(StatusOverControlSocket)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(PmsetDirect)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// Keeps each benchmark's counters for the closing lines.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            median[name] = run.counters.at("median_us");
            p99[name] = run.counters.at("p99_us");
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> median;
    std::map<std::string, double> p99;
};

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    AppUnderTest app;
    g_app = &app;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* status = "StatusOverControlSocket";
    const char* pmset = "PmsetDirect";
    if (reporter.median.contains(status)) {
        std::cout << "\nstatus round trip: median " << reporter.median[status] << " us, p99 " << reporter.p99[status]
                  << " us\n";
    }
    if (reporter.median.contains(status) && reporter.median.contains(pmset) && reporter.median[pmset] > 0) {
        std::cout << "Ratio (status / pmset -g), median: " << reporter.median[status] / reporter.median[pmset]
                  << "\n";
    }
    g_app = nullptr;
    benchmark::Shutdown();
}
