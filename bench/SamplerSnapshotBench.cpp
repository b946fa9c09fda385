// One full Sampler snapshot set beside `ps` and `top` reading the same
// machine, as it is, again with 500 extra sleeping children, and again with
// 1 000 sleeping apps, each in a bundle of its own. Rounds are
// interleaved (snapshot, ps, top, ...) so that a loaded machine weighs on
// all three alike; the figures are medians. Prints the ratios to `ps`, the
// cost per extra process, allocations per sample, and the first sample of
// a fresh sampler beside a later one. Last, the allocations of each of the
// first samples once the 1 000 apps appear beside a running sampler, and
// of a fresh sampler beside them: after the first, a crowd should cost no
// more than the steady state.
//
// Usage: SamplerSnapshotBench [rounds]   (default 9)

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Workload/Sampler.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/Posix.hpp"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::atomic<std::size_t> g_allocations{0};

} // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kExtraChildren = 500;
constexpr int kBundledApps = 1000;
constexpr const char* kPs = "ps -e -o pid,ppid,stat,rss,time,args";
constexpr const char* kTop = "top -b -n 1";

extern "C" char** environ;

std::size_t processCount() {
    std::size_t count = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') ++count;
    }
    ::closedir(proc);
    return count;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the command to its end, reading all it prints, and answers the time.
double timeCommand(const char* command) {
    const auto start = Clock::now();
    FILE* output = ::popen(command, "r");
    if (output == nullptr) throw std::runtime_error(std::string("cannot run ") + command);
    char chunk[65536];
    while (std::fread(chunk, 1, sizeof chunk, output) > 0) {
    }
    if (::pclose(output) != 0) throw std::runtime_error(std::string(command) + " failed");
    return millisecondsSince(start);
}

// A sampler of the real machine, driven on the calling thread.
class SamplerUnderTest {
public:
    explicit SamplerUnderTest(const fs::path& folder) {
        qvn::SamplerActions actions;
        actions.frozenURL = folder / "frozen.json";
        sampler_ = qvn::Sampler::create(executor_, executor_, qvn::SamplerReaders{}, std::move(actions));
    }

    struct Sample {
        double milliseconds;
        std::size_t allocations;
        std::size_t apps;
    };

    // The latest sample stays held until the next one is there, as the app
    // holds what it publishes.
    Sample sample() {
        const std::size_t allocationsBefore = g_allocations.load();
        const auto start = Clock::now();
        auto handle = qvn::spawn(executor_, sampler_->snapshot());
        if (!executor_.runUntil([&] { return handle.isDone(); })) throw std::runtime_error("sample hung");
        const double milliseconds = millisecondsSince(start);
        const std::size_t allocations = g_allocations.load() - allocationsBefore;
        latest_ = handle.result();
        return {milliseconds, allocations, latest_.apps.size()};
    }

private:
    qvn::ManualExecutor executor_;
    std::shared_ptr<qvn::Sampler> sampler_;
    qvn::SampleSnapshot latest_;
};

constexpr int kSamplesInSequence = 8;

std::vector<std::size_t> allocationsOfSamples(SamplerUnderTest& sampler) {
    std::vector<std::size_t> allocations;
    for (int index = 0; index < kSamplesInSequence; ++index) allocations.push_back(sampler.sample().allocations);
    return allocations;
}

void printSequence(const char* title, const std::vector<std::size_t>& allocations) {
    std::printf("%-46s allocations of samples 1-%d:", title, kSamplesInSequence);
    for (const std::size_t count : allocations) std::printf(" %zu", count);
    std::printf("\n");
}

struct Figures {
    std::size_t processes = 0;
    double first = 0;
    double later = 0;
    double ps = 0;
    double top = 0;
    std::size_t allocationsFirst = 0;
    std::size_t allocationsLater = 0;
};

// Each round: a fresh sampler's first and third samples, then ps, then top.
Figures measure(const fs::path& folder, int rounds) {
    std::vector<double> first, later, ps, top, allocationsFirst, allocationsLater;
    Figures figures;
    figures.processes = processCount();
    for (int round = 0; round < rounds; ++round) {
        SamplerUnderTest sampler(folder);
        const auto firstSample = sampler.sample();
        sampler.sample();
        const auto laterSample = sampler.sample();
        first.push_back(firstSample.milliseconds);
        later.push_back(laterSample.milliseconds);
        allocationsFirst.push_back(static_cast<double>(firstSample.allocations));
        allocationsLater.push_back(static_cast<double>(laterSample.allocations));
        ps.push_back(timeCommand(kPs));
        top.push_back(timeCommand(kTop));
    }
    figures.first = median(first);
    figures.later = median(later);
    figures.ps = median(ps);
    figures.top = median(top);
    figures.allocationsFirst = static_cast<std::size_t>(median(allocationsFirst));
    figures.allocationsLater = static_cast<std::size_t>(median(allocationsLater));
    return figures;
}

// Sleeping children in one process group of their own, ended with it; each
// runs one of `programs`, all /bin/sleep by another name.
class SleepingChildren {
public:
    explicit SleepingChildren(const std::vector<std::string>& programs) {
        for (const std::string& path : programs) {
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, group_);
            std::string program = path;
            char seconds[] = "3600";
            char* argv[] = {program.data(), seconds, nullptr};
            pid_t pid = 0;
            const int failed = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
            posix_spawnattr_destroy(&attributes);
            if (failed != 0) break;
            if (group_ == 0) group_ = pid;
            pids_.push_back(pid);
        }
    }
    ~SleepingChildren() {
        if (group_ > 0) ::kill(-group_, SIGKILL);
        for (const pid_t pid : pids_) qvn::platform::waitForExit(pid);
    }
    SleepingChildren(const SleepingChildren&) = delete;
    SleepingChildren& operator=(const SleepingChildren&) = delete;

    std::size_t count() const { return pids_.size(); }

private:
    pid_t group_ = 0;
    std::vector<pid_t> pids_;
};

// `count` app bundles in the home folder, each with an Info.plist and its
// main executable: one copy of /bin/sleep, hard-linked so that every
// process shows its own bundle's path.
std::vector<std::string> plantBundles(const fs::path& home, int count) {
    const fs::path folder = home / "Applications";
    fs::create_directories(folder);
    const fs::path sleeper = folder / "sleep";
    fs::copy_file("/bin/sleep", sleeper, fs::copy_options::overwrite_existing);
    std::vector<std::string> programs;
    for (int index = 0; index < count; ++index) {
        const std::string name = "Bench App " + std::to_string(index);
        const fs::path bundle = folder / (name + ".app");
        fs::create_directories(bundle / "Contents" / "MacOS");
        std::ofstream(bundle / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            << "<key>CFBundleIdentifier</key><string>com.example.bench.app" << index << "</string>\n"
            << "<key>CFBundleExecutable</key><string>" << name << "</string>\n</dict>\n</plist>\n";
        const fs::path executable = bundle / "Contents" / "MacOS" / name;
        fs::create_hard_link(sleeper, executable);
        programs.push_back(executable.string());
    }
    return programs;
}

void printFigures(const char* title, const Figures& figures) {
    std::printf("%-22s %6zu processes | snapshot first %8.2f ms, later %8.2f ms | ps %8.2f ms | top %8.2f ms\n",
                title, figures.processes, figures.first, figures.later, figures.ps, figures.top);
    std::printf("%-22s ratios to ps: snapshot first %.2f, later %.2f, top %.2f | later/first %.2f | "
                "allocations per sample: first %zu, later %zu\n",
                "", figures.first / figures.ps, figures.later / figures.ps, figures.top / figures.ps,
                figures.later / figures.first, figures.allocationsFirst, figures.allocationsLater);
}

double slopeMicroseconds(double base, double loaded, std::size_t extra) {
    return extra == 0 ? 0 : (loaded - base) * 1000.0 / static_cast<double>(extra);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    char pattern[] = "/tmp/qvn-sampler-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path folder = pattern;
    fs::create_directories(folder / "home");
    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::setenv("QVN_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::setenv(qvn::platform::kPlatformRootVariable, QVN_BUILT_PLATFORM_ROOT, 1);

    int status = 0;
    try {
        const Figures base = measure(folder, rounds);
        Figures loaded;
        {
            const SleepingChildren children(std::vector<std::string>(kExtraChildren, "/bin/sleep"));
            loaded = measure(folder, rounds);
        }
        Figures bundled;
        std::vector<std::size_t> appearing, fresh;
        {
            SamplerUnderTest running(folder);
            for (int index = 0; index < 3; ++index) running.sample();
            const SleepingChildren apps(plantBundles(folder / "home", kBundledApps));
            appearing = allocationsOfSamples(running);
            SamplerUnderTest freshSampler(folder);
            fresh = allocationsOfSamples(freshSampler);
            bundled = measure(folder, rounds);
        }
        const std::size_t extra = loaded.processes > base.processes ? loaded.processes - base.processes : 0;
        std::printf("median of %d interleaved rounds\n", rounds);
        printFigures("machine as it is", base);
        printFigures("with sleeping children", loaded);
        printFigures("with 1 000 sleeping apps", bundled);
        std::printf("per extra process (%zu): snapshot first %.1f us, later %.1f us | ps %.1f us | top %.1f us\n",
                    extra, slopeMicroseconds(base.first, loaded.first, extra),
                    slopeMicroseconds(base.later, loaded.later, extra), slopeMicroseconds(base.ps, loaded.ps, extra),
                    slopeMicroseconds(base.top, loaded.top, extra));
        printSequence("1 000 apps appearing beside a running sampler", appearing);
        printSequence("1 000 apps beside a fresh sampler", fresh);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
