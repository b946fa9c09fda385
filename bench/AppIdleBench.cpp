// The app at rest beside a bare Qt label app started the same way: how long
// each takes from its start to its first answer (the median of a few
// starts; the app's `status` on control.sock, the bare app's "ready"),
// then the CPU share and thread wake-ups per second each spends over a
// window with no session, the dashboard hidden and no rule active. A wake-up is a thread's voluntary
// context switch (it slept until something woke it); preemptions, which
// other load on the machine causes, are counted apart, and the app's
// wake-ups are also given by thread. Both run on the X server in DISPLAY
// (one that lets any local client in: the private /tmp hides its
// authority file), on a home, configuration folder and
// platform root of their own, in a mount namespace whose /tmp is private,
// so the helper socket the app looks for is its own (and absent, as for a
// new user). Needs root for the namespace. The app opens its dashboard at
// launch, as designed; the bench then closes it as a user's click on its
// close button does (the window manager's WM_DELETE_WINDOW) and waits until
// `status` says it is hidden, so the window is the app as a user leaves it.
// The bare app keeps its label shown.
//
// Usage: xvfb-run -a -s -ac AppIdleBench [seconds] [app executable]
//        (default 60, the built bundle)

#include "QVNCore/Support/SocketSend.hpp"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLaunchLimit = std::chrono::seconds(60);
constexpr auto kSettle = std::chrono::seconds(5);
constexpr int kLaunchRuns = 7;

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
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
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

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

bool shownBy(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) return false;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool owned = property && xcb_get_property_value_length(property) == 4 &&
                       *static_cast<const std::uint32_t*>(xcb_get_property_value(property)) ==
                           static_cast<std::uint32_t>(pid);
    std::free(property);
    return owned;
}

// Asks every shown top-level window of `pid` to close, as a window manager
// does when the user clicks its close button.
void closeWindowsOf(pid_t pid) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) throw std::runtime_error("no X server in DISPLAY");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t pidAtom = atomNamed(connection, "_NET_WM_PID");
    const xcb_atom_t protocols = atomNamed(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atomNamed(connection, "WM_DELETE_WINDOW");
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
    for (int index = 0; tree && index < xcb_query_tree_children_length(tree); ++index) {
        if (!shownBy(connection, children[index], pidAtom, pid)) continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = children[index];
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, children[index], XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
    }
    std::free(tree);
    xcb_flush(connection);
    xcb_disconnect(connection);
}

// Waits until `status` says whether the dashboard shows, asking its windows
// to close meanwhile when `closing`; false when it never did.
bool dashboardShown(pid_t pid, const fs::path& socketPath, bool shown, bool closing) {
    const std::string wanted = std::string(R"("dashboard_visible":)") + (shown ? "true" : "false");
    const auto start = Clock::now();
    while (Clock::now() - start < kLaunchLimit) {
        const auto reply = ask(socketPath, R"({"id":"2","command":"status"})" "\n");
        if (reply && reply->find(wanted) != std::string::npos) return true;
        if (closing) closeWindowsOf(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The dashboard appears a turn after launch; closes it once it has.
void closeDashboard(pid_t pid, const fs::path& socketPath) {
    if (!dashboardShown(pid, socketPath, true, false) || !dashboardShown(pid, socketPath, false, true)) {
        throw std::runtime_error("the dashboard did not open and close");
    }
}

// A thread's switches so far: each voluntary one is a sleep that a later
// wake-up ends; the others are preemptions, which other load causes.
struct Switches {
    std::string name;
    long long voluntary = 0;
    long long preempted = 0;
};

struct Usage {
    double cpuSeconds = 0;
    // By thread id: a pool thread may end within the window and take its
    // counts with it.
    std::map<std::string, Switches> switches;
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
        const auto nameAt = status.find("Name:\t");
        const std::string name =
            nameAt == std::string::npos ? "?" : status.substr(nameAt + 6, status.find('\n', nameAt) - nameAt - 6);
        usage.switches[task.path().filename().string()] = {name, numberAfter(status, "\nvoluntary_ctxt_switches:"),
                                                           numberAfter(status, "nonvoluntary_ctxt_switches:")};
    }
    return usage;
}

struct Figures {
    // The median start (medianLaunches), apart from the idle window.
    double launchSeconds = 0;
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
    double preemptionsPerSecond = 0;
    // Wake-ups per second by thread name.
    std::map<std::string, double> wakeupsByThread;
};

// A program started on a fresh home, configuration folder and platform root,
// and the time from its start to its first answer.
struct Launch {
    std::unique_ptr<Started> started;
    double seconds = 0;
};

Launch launch(const std::string& program, const fs::path& folder, bool answersStatus) {
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "config");
    fs::copy(QVN_BUILT_PLATFORM_ROOT, folder / "root", fs::copy_options::recursive);
    const auto start = Clock::now();
    Launch launched{std::make_unique<Started>(program, folder)};
    bool ready = false;
    while (!ready && Clock::now() - start < kLaunchLimit) {
        if (answersStatus) {
            ready = ask(folder / "config" / "control.sock", R"({"id":"1","command":"status"})" "\n").has_value();
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else {
            ready = launched.started->printed(std::chrono::milliseconds(100));
        }
    }
    if (!ready) throw std::runtime_error(program + " did not answer");
    launched.seconds = secondsSince(start);
    return launched;
}

Figures measure(const std::string& program, const fs::path& folder, bool answersStatus, int seconds) {
    const Launch launched = launch(program, folder, answersStatus);
    const Started& started = *launched.started;
    Figures figures;
    if (answersStatus) closeDashboard(started.pid(), folder / "config" / "control.sock");
    std::this_thread::sleep_for(kSettle);
    const Usage before = usageOf(started.pid());
    const auto windowStart = Clock::now();
    std::map<std::string, Switches> lastSeen = before.switches;
    Usage after = before;
    while (secondsSince(windowStart) < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        after = usageOf(started.pid());
        for (const auto& [thread, counts] : after.switches) lastSeen[thread] = counts;
    }
    const double window = secondsSince(windowStart);
    figures.cpuPercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / window;
    for (const auto& [thread, counts] : lastSeen) {
        const auto found = before.switches.find(thread);
        const Switches start = found == before.switches.end() ? Switches{} : found->second;
        const double wakeups = static_cast<double>(counts.voluntary - start.voluntary) / window;
        figures.wakeupsPerSecond += wakeups;
        figures.preemptionsPerSecond += static_cast<double>(counts.preempted - start.preempted) / window;
        if (wakeups > 0) figures.wakeupsByThread[counts.name] += wakeups;
    }
    return figures;
}

// One start varies by tens of milliseconds: the median of a few, the two
// programs taking turns.
std::pair<double, double> medianLaunches(const std::string& bare, const std::string& app, const fs::path& folder) {
    std::vector<double> bareSeconds;
    std::vector<double> appSeconds;
    for (int run = 0; run < kLaunchRuns; ++run) {
        bareSeconds.push_back(launch(bare, folder / "bare", false).seconds);
        appSeconds.push_back(launch(app, folder / "app", true).seconds);
    }
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return {median(bareSeconds), median(appSeconds)};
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
    // Held for the whole run: an X server resets when its last client
    // leaves, and the app would otherwise start while the server does so
    // after the bare app ends (which made its start look up to 1.7 times
    // slower than the same program's in the first place).
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> holdServer(xcb_connect(nullptr, nullptr),
                                                                                  xcb_disconnect);
    char pattern[] = "/var/tmp/qvn-idle-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path folder = pattern;
    int status = 0;
    try {
        Figures bare = measure(QVN_BARE_LABEL_APP, folder / "bare", false, seconds);
        Figures quorvane = measure(app, folder / "app", true, seconds);
        std::tie(bare.launchSeconds, quorvane.launchSeconds) = medianLaunches(QVN_BARE_LABEL_APP, app, folder);
        std::printf("start: median of %d, taking turns; idle window %d s, dashboard closed; private home, "
                    "configuration folder, platform root and /tmp\n",
                    kLaunchRuns, seconds);
        std::printf("%-16s %12s %14s %12s %14s\n", "", "start (ms)", "CPU (% core)", "wake-ups/s", "preempted/s");
        for (const auto& [name, figures] : {std::pair{"bare Qt label", bare}, std::pair{"QuorvaneApp", quorvane}}) {
            std::printf("%-16s %12.1f %14.3f %12.2f %14.2f\n", name, figures.launchSeconds * 1000,
                        figures.cpuPercent, figures.wakeupsPerSecond, figures.preemptionsPerSecond);
        }
        std::printf("QuorvaneApp wake-ups/s by thread:");
        for (const auto& [thread, rate] : quorvane.wakeupsByThread) std::printf(" %s %.2f", thread.c_str(), rate);
        std::printf("\n");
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
