// The app as a user has it, beside a bare Qt label app and `sleep` measured
// in the same windows: how long each Qt program takes from its start to its
// first answer (the median of a few starts; the app's `status` on
// control.sock, the bare app's "ready"), then, window after window, the CPU
// share and the thread wake-ups per second of the app with its helper
// running: the dashboard closed, the Status, Focus and Workload tabs open,
// and a timed session counting down with the dashboard closed.
//
// CPU is the kernel's accounting in clock ticks: each process's own time and
// the time of the children it has reaped (a `pmset` the app ran, a `sudo`
// and the `pmset` under it that the helper ran), so "everything" is all the
// app causes. A wake-up is a thread's voluntary context switch (it slept
// until something woke it); preemptions, which other load on the machine
// causes, are counted apart, and the app's and the helper's wake-ups are
// also given by thread.
//
// Everything runs on the X server in DISPLAY (one that lets any local client
// in: the private /tmp hides its authority file), on a home, configuration
// folder and platform root of its own (with the account's pmset rule, as the
// installer leaves it), in a mount namespace whose /tmp is private, so the
// helper socket the app uses is the helper's started here. Needs root for
// the namespace. The app opens its dashboard at launch, as designed; the
// bench closes it as a user's click on its close button does (the window
// manager's WM_DELETE_WINDOW), opens tabs and starts the session through
// control.sock, and waits until `status` says the dashboard shows or hides.
//
// Usage: xvfb-run -a -s -ac AppIdleBench [seconds per window] [bundle] [platform root]
//        (default 60, the built bundle and the built platform root)
//        xvfb-run -a -s -ac AppIdleBench --starts=N [bundle] [platform root]
//        (only the start figure, the median of N starts each)

#include "QVNCore/Support/SocketSend.hpp"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLaunchLimit = std::chrono::seconds(60);
constexpr auto kSettle = std::chrono::seconds(5);
constexpr int kLaunchRuns = 7;
constexpr std::string_view kStartsOption = "--starts=";
constexpr const char* kHelperSocket = "/tmp/com.qvn.helper.sock";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Every program of the run sees this /tmp only: the helper socket and the
// app's other /tmp files are the run's own.
void privateTmp() {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
        throw std::runtime_error(std::string("private /tmp: ") + std::strerror(errno));
    }
}

// A home, configuration folder and platform root of their own, the root
// with the account's pmset rule.
void prepareFolder(const fs::path& folder, const fs::path& platformRoot) {
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "config");
    fs::copy(platformRoot, folder / "root", fs::copy_options::recursive);
    fs::create_directories(folder / "root/etc/sudoers.d");
    std::ofstream(folder / "root/etc/sudoers.d/quorvane-app-native-pmset")
        << ::getpwuid(::getuid())->pw_name << " ALL=(ALL) NOPASSWD: /usr/bin/pmset\n";
    fs::permissions(folder / "root/etc/sudoers.d/quorvane-app-native-pmset",
                    fs::perms::owner_read | fs::perms::group_read);
}

// A program started in a process group of its own, headless, on `folder`'s
// home, configuration folder and platform root; its standard output comes
// back through a pipe.
class Started {
public:
    Started(const std::vector<std::string>& command, const fs::path& folder) {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) runChild(command, folder, output[1]);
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

    // Waits for a line on standard output, at most `limit`; false also once
    // the program has gone.
    bool printed(std::chrono::milliseconds limit) const {
        pollfd readable{output_, POLLIN, 0};
        char byte = 0;
        return ::poll(&readable, 1, static_cast<int>(limit.count())) == 1 && ::read(output_, &byte, 1) == 1;
    }

    bool running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    [[noreturn]] static void runChild(const std::vector<std::string>& command, const fs::path& folder, int output) {
        ::setpgid(0, 0);
        ::dup2(output, STDOUT_FILENO);
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("QVN_CONFIG_DIR", (folder / "config").c_str(), 1);
        ::setenv("QVN_PLATFORM_ROOT", (folder / "root").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("QVN_SKIP_SETUP", "1", 1);
        std::vector<char*> arguments;
        for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        ::execv(arguments[0], arguments.data());
        ::_exit(127);
    }

    pid_t pid_ = -1;
    int output_ = -1;
};

// The whole reply to one request, or nothing when no server answers. The
// helper reads until the client half-closes; the app reads a line.
std::optional<std::string> ask(const fs::path& socketPath, const std::string& request, bool halfClose = false) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::optional<std::string> reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        qvn::sendAll(fd, request)) {
        if (halfClose) ::shutdown(fd, SHUT_WR);
        std::string text;
        char chunk[4096];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
        if (!text.empty()) reply = std::move(text);
    }
    ::close(fd);
    return reply;
}

std::string command(const std::string& name, const std::string& args = "{}") {
    return R"({"id":"b","command":")" + name + R"(","args":)" + args + "}\n";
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
        const auto reply = ask(socketPath, command("status"));
        if (reply && reply->find(wanted) != std::string::npos) return true;
        if (closing) closeWindowsOf(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A thread's switches so far: each voluntary one is a sleep that a later
// wake-up ends; the others are preemptions, which other load causes.
struct Switches {
    std::string name;
    long long voluntary = 0;
    long long preempted = 0;
};

struct Usage {
    long long ownTicks = 0;
    // Of the children it has waited for, and theirs.
    long long childTicks = 0;
    // By thread id: a pool thread may end within the window and take its
    // counts with it.
    std::map<std::string, Switches> switches;
};

long long numberAfter(const std::string& text, const std::string& key) {
    const auto at = text.find(key);
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + key.size());
}

std::string fileText(const fs::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

Usage usageOf(pid_t pid) {
    Usage usage;
    const fs::path process = fs::path("/proc") / std::to_string(pid);
    const std::string stat = fileText(process / "stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int index = 3; fields >> field && index <= 17; ++index) {
        if (index == 14 || index == 15) usage.ownTicks += std::atoll(field.c_str());   // utime, stime
        if (index == 16 || index == 17) usage.childTicks += std::atoll(field.c_str()); // cutime, cstime
    }
    std::error_code error;
    for (const auto& task : fs::directory_iterator(process / "task", error)) {
        const std::string status = fileText(task.path() / "status");
        const auto nameAt = status.find("Name:\t");
        const std::string name =
            nameAt == std::string::npos ? "?" : status.substr(nameAt + 6, status.find('\n', nameAt) - nameAt - 6);
        usage.switches[task.path().filename().string()] = {name, numberAfter(status, "\nvoluntary_ctxt_switches:"),
                                                           numberAfter(status, "nonvoluntary_ctxt_switches:")};
    }
    return usage;
}

struct Figures {
    long long ownTicks = 0;
    long long childTicks = 0;
    double wakeups = 0;
    double preemptions = 0;
    std::map<std::string, double> wakeupsByThread;
};

// One process followed through a window.
class Followed {
public:
    explicit Followed(pid_t pid) : pid_(pid), before_(usageOf(pid)), lastSeen_(before_.switches), after_(before_) {}

    void sample() {
        after_ = usageOf(pid_);
        for (const auto& [thread, counts] : after_.switches) lastSeen_[thread] = counts;
    }

    Figures figures(double window) const {
        Figures figures;
        figures.ownTicks = after_.ownTicks - before_.ownTicks;
        figures.childTicks = after_.childTicks - before_.childTicks;
        for (const auto& [thread, counts] : lastSeen_) {
            const auto found = before_.switches.find(thread);
            const Switches start = found == before_.switches.end() ? Switches{} : found->second;
            const double wakeups = static_cast<double>(counts.voluntary - start.voluntary) / window;
            figures.wakeups += wakeups;
            figures.preemptions += static_cast<double>(counts.preempted - start.preempted) / window;
            if (wakeups > 0) figures.wakeupsByThread[counts.name] += wakeups;
        }
        return figures;
    }

private:
    pid_t pid_;
    Usage before_;
    std::map<std::string, Switches> lastSeen_;
    Usage after_;
};

// The processes of the run, measured over one window.
struct Processes {
    const Started& bare;
    const Started& sleeper;
    const Started& app;
    const Started& helper;
};

struct Window {
    double seconds = 0;
    Figures bare, sleeper, app, helper;
};

Window measureWindow(const Processes& processes, int seconds) {
    std::this_thread::sleep_for(kSettle);
    std::vector<Followed> followed;
    for (const Started* each : {&processes.bare, &processes.sleeper, &processes.app, &processes.helper}) {
        followed.emplace_back(each->pid());
    }
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (Followed& each : followed) each.sample();
    }
    const double window = secondsSince(start);
    return {window, followed[0].figures(window), followed[1].figures(window), followed[2].figures(window),
            followed[3].figures(window)};
}

double percentOf(long long ticks, double seconds) {
    return 100.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
}

// "n/a" when the peer used none in the window: its share rounds to 0.
std::string ratio(double value, double base) {
    if (base <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value / base);
    return text;
}

void printRow(const char* name, long long ticks, double seconds, std::optional<double> wakeups,
              std::optional<double> preemptions) {
    std::printf("  %-26s %7lld %14.3f", name, ticks, percentOf(ticks, seconds));
    if (wakeups) std::printf(" %12.2f %13.2f", *wakeups, *preemptions);
    std::printf("\n");
}

void printByThread(const char* name, const Figures& figures) {
    std::printf("  %s wake-ups/s by thread:", name);
    for (const auto& [thread, rate] : figures.wakeupsByThread) std::printf(" %s %.2f", thread.c_str(), rate);
    std::printf("\n");
}

void printWindow(const std::string& title, const Window& window) {
    const double s = window.seconds;
    std::printf("\n%s (%.0f s)\n", title.c_str(), s);
    std::printf("  %-26s %7s %14s %12s %13s\n", "", "ticks", "CPU (% core)", "wake-ups/s", "preempted/s");
    printRow("bare Qt label", window.bare.ownTicks + window.bare.childTicks, s, window.bare.wakeups,
             window.bare.preemptions);
    printRow("sleep", window.sleeper.ownTicks, s, window.sleeper.wakeups, window.sleeper.preemptions);
    printRow("QuorvaneApp", window.app.ownTicks, s, window.app.wakeups, window.app.preemptions);
    printRow("  its children", window.app.childTicks, s, std::nullopt, std::nullopt);
    printRow("qvn-helper", window.helper.ownTicks, s, window.helper.wakeups, window.helper.preemptions);
    printRow("  its children", window.helper.childTicks, s, std::nullopt, std::nullopt);
    const long long everything =
        window.app.ownTicks + window.app.childTicks + window.helper.ownTicks + window.helper.childTicks;
    const double allWakeups = window.app.wakeups + window.helper.wakeups;
    printRow("everything", everything, s, allWakeups, window.app.preemptions + window.helper.preemptions);
    printByThread("QuorvaneApp", window.app);
    printByThread("qvn-helper", window.helper);
    const double bareCpu = percentOf(window.bare.ownTicks + window.bare.childTicks, s);
    const double sleepCpu = percentOf(window.sleeper.ownTicks, s);
    const double appCpu = percentOf(window.app.ownTicks, s);
    const double allCpu = percentOf(everything, s);
    std::printf("  ratios to the bare app: app CPU %s, everything %s, wake-ups %s; to sleep: everything %s, "
                "wake-ups %s\n",
                ratio(appCpu, bareCpu).c_str(), ratio(allCpu, bareCpu).c_str(),
                ratio(allWakeups, window.bare.wakeups).c_str(), ratio(allCpu, sleepCpu).c_str(),
                ratio(allWakeups, window.sleeper.wakeups).c_str());
}

// A program started on a fresh folder, and the time from its start to its
// first answer.
struct Launch {
    std::unique_ptr<Started> started;
    double seconds = 0;
};

Launch launch(const std::string& program, const fs::path& folder, const fs::path& platformRoot, bool answersStatus) {
    prepareFolder(folder, platformRoot);
    const auto start = Clock::now();
    Launch launched{std::make_unique<Started>(std::vector<std::string>{program}, folder)};
    bool ready = false;
    while (!ready && Clock::now() - start < kLaunchLimit && launched.started->running()) {
        if (answersStatus) {
            ready = ask(folder / "config" / "control.sock", command("status")).has_value();
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else {
            ready = launched.started->printed(std::chrono::milliseconds(100));
        }
    }
    if (!ready) throw std::runtime_error(program + (launched.started->running() ? " did not answer" : " ended"));
    launched.seconds = secondsSince(start);
    return launched;
}

// One start varies by tens of milliseconds: the median of a few, the two
// programs taking turns.
std::pair<double, double> medianLaunches(const std::string& bare, const std::string& app, const fs::path& folder,
                                         const fs::path& platformRoot, int runs) {
    std::vector<double> bareSeconds;
    std::vector<double> appSeconds;
    for (int run = 0; run < runs; ++run) {
        bareSeconds.push_back(launch(bare, folder / "bare", platformRoot, false).seconds);
        appSeconds.push_back(launch(app, folder / "app", platformRoot, true).seconds);
    }
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return {median(bareSeconds), median(appSeconds)};
}

// The helper as its launch agent runs it, serving the default socket.
std::unique_ptr<Started> startHelper(const fs::path& bundle, const fs::path& folder) {
    auto helper = std::make_unique<Started>(
        std::vector<std::string>{(bundle / "Contents/Helpers/qvn-helper").string()}, folder);
    const auto start = Clock::now();
    while (!ask(kHelperSocket, "STATUS", true)) {
        if (Clock::now() - start > kLaunchLimit || !helper->running()) throw std::runtime_error("the helper did not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return helper;
}

void require(const std::optional<std::string>& reply, const char* what) {
    if (!reply || reply->find(R"("ok":true)") == std::string::npos) {
        throw std::runtime_error(std::string(what) + " failed: " + reply.value_or("no answer"));
    }
}

void printStarts(const fs::path& bundle, const fs::path& platformRoot, const fs::path& folder, int runs) {
    const std::string app = (bundle / "Contents/MacOS/QuorvaneApp").string();
    const auto [bareStart, appStart] = medianLaunches(QVN_BARE_LABEL_APP, app, folder / "starts", platformRoot, runs);
    std::printf("start to first answer, median of %d taking turns: bare Qt label %.1f ms, QuorvaneApp %.1f ms, "
                "ratio %s\n",
                runs, bareStart * 1000, appStart * 1000, ratio(appStart, bareStart).c_str());
    std::fflush(stdout);
}

void run(const fs::path& bundle, const fs::path& platformRoot, const fs::path& folder, int seconds) {
    const std::string app = (bundle / "Contents/MacOS/QuorvaneApp").string();
    printStarts(bundle, platformRoot, folder, kLaunchRuns);
    std::printf("windows of %d s after %lld s to settle; private home, configuration folder, platform root and "
                "/tmp; CPU in clock ticks of %ld per second\n",
                seconds, static_cast<long long>(kSettle.count()), ::sysconf(_SC_CLK_TCK));
    std::fflush(stdout);

    const Launch bare = launch(QVN_BARE_LABEL_APP, folder / "bare", platformRoot, false);
    prepareFolder(folder / "sleep", platformRoot);
    const Started sleeper({"/bin/sleep", "infinity"}, folder / "sleep");
    prepareFolder(folder / "app", platformRoot);
    const std::unique_ptr<Started> helper = startHelper(bundle, folder / "app");
    const Launch quorvane = launch(app, folder / "app", platformRoot, true);
    const Processes processes{*bare.started, sleeper, *quorvane.started, *helper};
    const fs::path control = folder / "app" / "config" / "control.sock";
    const pid_t pid = quorvane.started->pid();

    const auto hide = [&] {
        if (!dashboardShown(pid, control, false, true)) throw std::runtime_error("the dashboard did not close");
    };
    const auto window = [&](const std::string& title) {
        printWindow(title, measureWindow(processes, seconds));
        std::fflush(stdout);
    };
    if (!dashboardShown(pid, control, true, false)) throw std::runtime_error("the dashboard did not open");
    hide();
    window("dashboard closed, helper running, no session");
    for (const char* tab : {"status", "focus", "workload"}) {
        require(ask(control, command("ui.open", std::string(R"({"tab":")") + tab + "\"}")), "ui.open");
        if (!dashboardShown(pid, control, true, false)) throw std::runtime_error("the dashboard did not open");
        window(std::string("the ") + tab + " tab open");
    }
    hide();
    require(ask(control, command("session.start", R"({"seconds":3600})")), "session.start");
    window("a timed session counting down, dashboard closed");
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    const int starts = first.starts_with(kStartsOption) ? std::max(1, std::atoi(argv[1] + kStartsOption.size())) : 0;
    const int seconds = argc > 1 && starts == 0 ? std::max(1, std::atoi(argv[1])) : 60;
    const fs::path bundle = argc > 2 ? argv[2] : QVN_APP_BUNDLE;
    const fs::path platformRoot = argc > 3 ? argv[3] : QVN_BUILT_PLATFORM_ROOT;
    char pattern[] = "/var/tmp/qvn-idle-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path folder = pattern;
    int status = 0;
    try {
        privateTmp();
        // Held for the whole run: an X server resets when its last client
        // leaves, and a program would otherwise start while the server does
        // so after the one before ended.
        const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> holdServer(
            xcb_connect(nullptr, nullptr), xcb_disconnect);
        if (xcb_connection_has_error(holdServer.get()) != 0) throw std::runtime_error("no X server in DISPLAY");
        if (starts > 0) {
            printStarts(bundle, platformRoot, folder, starts);
        } else {
            run(bundle, platformRoot, folder, seconds);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
