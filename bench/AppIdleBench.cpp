// The app at rest beside a bare Qt label app started the same way: how long
// each takes from its start to its first answer (the app's `status` on
// control.sock, the bare app's "ready"), then the CPU share and thread
// wake-ups per second each spends over a window with no session, the
// dashboard hidden and no rule active. Both run headless (offscreen), on a
// home, configuration folder and platform root of their own, in a mount
// namespace whose /tmp is private, so the helper socket the app looks for
// is its own (and absent, as for a new user). Needs root for the namespace.
// The app opens its dashboard at launch, as designed, so the window shows
// its Status tab (offscreen) throughout.
//
// Usage: AppIdleBench [seconds] [app executable]   (default 60, the built bundle)

#include "QVNCore/Support/SocketSend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLaunchLimit = std::chrono::seconds(60);
constexpr auto kSettle = std::chrono::seconds(5);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A program started in a process group and a private /tmp of its own,
// headless, with `folder` as its home, configuration folder and platform
// root; its standard output comes back through a pipe.
class Started {
public:
    Started(const std::string& program, const fs::path& folder) {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) runChild(program, folder, output[1]);
        ::close(output[1]);
        output_ = output[0];
    }
    ~Started() {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(output_);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for a line on standard output, at most `limit`.
    bool printed(std::chrono::milliseconds limit) const {
        pollfd readable{output_, POLLIN, 0};
        char byte = 0;
        return ::poll(&readable, 1, static_cast<int>(limit.count())) == 1 && ::read(output_, &byte, 1) == 1;
    }

private:
    [[noreturn]] static void runChild(const std::string& program, const fs::path& folder, int output) {
        ::setpgid(0, 0);
        const bool privateTmp = ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                                ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0;
        if (!privateTmp) {
            std::perror("private /tmp");
            ::_exit(126);
        }
        ::dup2(output, STDOUT_FILENO);
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("QVN_CONFIG_DIR", (folder / "config").c_str(), 1);
        ::setenv("QVN_PLATFORM_ROOT", (folder / "root").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QVN_SKIP_SETUP", "1", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }

    pid_t pid_ = -1;
    int output_ = -1;
};

// The whole reply to one request line, or nothing when no server answers.
std::optional<std::string> ask(const fs::path& socketPath, const std::string& line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::optional<std::string> reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        qvn::sendAll(fd, line)) {
        std::string text;
        char chunk[4096];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
        if (!text.empty()) reply = std::move(text);
    }
    ::close(fd);
    return reply;
}

struct Usage {
    double cpuSeconds = 0;
    long long switches = 0; // context switches of every thread: its wake-ups
};

long long numberAfter(const std::string& text, const std::string& key) {
    const auto at = text.find(key);
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + key.size());
}

Usage usageOf(pid_t pid) {
    Usage usage;
    const fs::path process = fs::path("/proc") / std::to_string(pid);
    std::ifstream statFile(process / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14 || index == 15) ticks += std::atoll(field.c_str()); // utime, stime
    }
    usage.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::error_code error;
    for (const auto& task : fs::directory_iterator(process / "task", error)) {
        std::ifstream statusFile(task.path() / "status");
        const std::string status((std::istreambuf_iterator<char>(statusFile)), {});
        usage.switches += numberAfter(status, "voluntary_ctxt_switches:") +
                          numberAfter(status, "nonvoluntary_ctxt_switches:");
    }
    return usage;
}

struct Figures {
    double launchSeconds = 0;
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

Figures measure(const std::string& program, const fs::path& folder, bool answersStatus, int seconds) {
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "config");
    fs::copy(QVN_BUILT_PLATFORM_ROOT, folder / "root", fs::copy_options::recursive);
    const auto start = Clock::now();
    const Started started(program, folder);
    bool ready = false;
    while (!ready && Clock::now() - start < kLaunchLimit) {
        if (answersStatus) {
            ready = ask(folder / "config" / "control.sock", R"({"id":"1","command":"status"})" "\n").has_value();
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else {
            ready = started.printed(std::chrono::milliseconds(100));
        }
    }
    if (!ready) throw std::runtime_error(program + " did not answer");
    Figures figures;
    figures.launchSeconds = secondsSince(start);
    std::this_thread::sleep_for(kSettle);
    const Usage before = usageOf(started.pid());
    const auto windowStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Usage after = usageOf(started.pid());
    const double window = secondsSince(windowStart);
    figures.cpuPercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / window;
    figures.wakeupsPerSecond = static_cast<double>(after.switches - before.switches) / window;
    return figures;
}

// "n/a" when the bare app used none in the window: its share rounds to 0.
std::string ratio(double value, double base) {
    if (base <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value / base);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const std::string app = argc > 2 ? argv[2] : QVN_APP_BUNDLE "/Contents/MacOS/QuorvaneApp";
    char pattern[] = "/var/tmp/qvn-idle-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path folder = pattern;
    int status = 0;
    try {
        const Figures bare = measure(QVN_BARE_LABEL_APP, folder / "bare", false, seconds);
        const Figures quorvane = measure(app, folder / "app", true, seconds);
        std::printf("idle window %d s, headless, private home, configuration folder, platform root and /tmp\n",
                    seconds);
        std::printf("%-16s %12s %14s %16s\n", "", "start (ms)", "CPU (% core)", "wake-ups/s");
        std::printf("%-16s %12.1f %14.3f %16.2f\n", "bare Qt label", bare.launchSeconds * 1000, bare.cpuPercent,
                    bare.wakeupsPerSecond);
        std::printf("%-16s %12.1f %14.3f %16.2f\n", "QuorvaneApp", quorvane.launchSeconds * 1000,
                    quorvane.cpuPercent, quorvane.wakeupsPerSecond);
        std::printf("ratios to the bare app: start to first answer %s, CPU %s, wake-ups %s\n",
                    ratio(quorvane.launchSeconds, bare.launchSeconds).c_str(),
                    ratio(quorvane.cpuPercent, bare.cpuPercent).c_str(),
                    ratio(quorvane.wakeupsPerSecond, bare.wakeupsPerSecond).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
