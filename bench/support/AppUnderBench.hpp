#pragma once
// What the benchmarks that run the app as a user has it share: a private
// /tmp, home, configuration folder and platform root; the programs started
// on them with their standard output piped back; the helper and the app
// launched and asked through their sockets; the dashboard closed as a user
// closes it; and each process's CPU and wake-ups followed through a window.
//
// CPU is the kernel's accounting in clock ticks: each process's own time and
// the time of the children it has reaped. A wake-up is a thread's voluntary
// context switch (it slept until something woke it); preemptions, which
// other load on the machine causes, are counted apart.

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

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qvn::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline constexpr auto kLaunchLimit = std::chrono::seconds(60);
inline constexpr const char* kHelperSocket = "/tmp/com.qvn.helper.sock";

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What lies in the /tmp that `outer` holds (a descriptor opened before the
// private one was mounted) under the entry that holds `path`, mounted back
// at its own place in the private /tmp; nothing for a path elsewhere.
inline void mountBack(int outer, const fs::path& path) {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    // "/", "tmp", the entry, and below it.
    if (std::distance(absolute.begin(), absolute.end()) < 3 || *std::next(absolute.begin()) != "tmp") return;
    const fs::path entry = *std::next(absolute.begin(), 2);
    const fs::path place = fs::path("/tmp") / entry;
    std::error_code error;
    if (fs::exists(fs::symlink_status(place, error))) return;
    const fs::path source = fs::path("/proc/self/fd") / std::to_string(outer) / entry;
    if (fs::is_directory(source)) {
        fs::create_directory(place);
    } else {
        std::ofstream{place};
    }
    if (::mount(source.c_str(), place.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        throw std::runtime_error("mounting " + place.string() + " back: " + std::strerror(errno));
    }
}

// Every program of the run sees this /tmp only: the helper socket and the
// app's other /tmp files are the run's own. What the run starts or copies
// from the build (`kept`: a build folder may well lie in /tmp) stays where
// it is: the entry of the machine's /tmp that holds each is mounted back.
inline void privateTmp(const std::vector<fs::path>& kept) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        throw std::runtime_error(std::string("private /tmp: ") + std::strerror(errno));
    }
    // Opened in the new namespace: a bind mount takes its source from there.
    const int outer = ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (outer < 0 || ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
        const std::string reason = std::strerror(errno);
        if (outer >= 0) ::close(outer);
        throw std::runtime_error("private /tmp: " + reason);
    }
    try {
        for (const fs::path& path : kept) mountBack(outer, path);
    } catch (...) {
        ::close(outer);
        throw;
    }
    ::close(outer);
}

// A home, configuration folder and platform root of their own, the root
// with the account's pmset rule.
inline void prepareFolder(const fs::path& folder, const fs::path& platformRoot) {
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
inline std::optional<std::string> ask(const fs::path& socketPath, const std::string& request, bool halfClose = false) {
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

inline std::string command(const std::string& name, const std::string& args = "{}") {
    return R"({"id":"b","command":")" + name + R"(","args":)" + args + "}\n";
}

inline xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

inline bool shownBy(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid) {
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

// Asks `window` to close, as a window manager does when the user clicks its
// close button.
inline void askToClose(xcb_connection_t* connection, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atomNamed(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atomNamed(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
}

// Asks every shown window of `pid` among the children of `parent` to
// close, looking `depth` levels down: a window manager's frame holds the
// window it frames.
inline void closeShownBy(xcb_connection_t* connection, xcb_window_t parent, pid_t pid, int depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
    const xcb_atom_t pidAtom = atomNamed(connection, "_NET_WM_PID");
    for (int index = 0; tree && index < xcb_query_tree_children_length(tree); ++index) {
        if (shownBy(connection, children[index], pidAtom, pid)) {
            askToClose(connection, children[index]);
        } else if (depth > 1) {
            closeShownBy(connection, children[index], pid, depth - 1);
        }
    }
    std::free(tree);
}

// Asks every shown top-level window of `pid` to close, framed or not.
inline void closeWindowsOf(pid_t pid) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) throw std::runtime_error("no X server in DISPLAY");
    constexpr int kFrameDepth = 3;
    closeShownBy(connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root, pid, kFrameDepth);
    xcb_flush(connection);
    xcb_disconnect(connection);
}

// Waits until `status` says whether the dashboard shows, asking its windows
// to close meanwhile when `closing`; false when it never did.
inline bool dashboardShown(pid_t pid, const fs::path& socketPath, bool shown, bool closing) {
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

inline long long numberAfter(const std::string& text, const std::string& key) {
    const auto at = text.find(key);
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + key.size());
}

inline std::string fileText(const fs::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

inline Usage usageOf(pid_t pid) {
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
            // A thread that ended in the window may leave its id to a new
            // one, whose counts start again below the old thread's.
            const auto found = before_.switches.find(thread);
            const bool sameThread = found != before_.switches.end() && found->second.voluntary <= counts.voluntary &&
                                    found->second.preempted <= counts.preempted;
            const Switches start = sameThread ? found->second : Switches{};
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

inline double percentOf(long long ticks, double seconds) {
    return 100.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
}

// "n/a" when the peer used none in the window: its share rounds to 0.
inline std::string ratio(double value, double base) {
    if (base <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value / base);
    return text;
}


// A program started on a fresh folder, and the time from its start to its
// first answer.
struct Launch {
    std::unique_ptr<Started> started;
    double seconds = 0;
};

inline Launch launch(const std::string& program, const fs::path& folder, const fs::path& platformRoot, bool answersStatus) {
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

// The helper as its launch agent runs it, serving the default socket.
inline std::unique_ptr<Started> startHelper(const fs::path& bundle, const fs::path& folder) {
    auto helper = std::make_unique<Started>(
        std::vector<std::string>{(bundle / "Contents/Helpers/qvn-helper").string()}, folder);
    const auto start = Clock::now();
    while (!ask(kHelperSocket, "STATUS", true)) {
        if (Clock::now() - start > kLaunchLimit || !helper->running()) throw std::runtime_error("the helper did not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return helper;
}

inline void require(const std::optional<std::string>& reply, const char* what) {
    if (!reply || reply->find(R"("ok":true)") == std::string::npos) {
        throw std::runtime_error(std::string(what) + " failed: " + reply.value_or("no answer"));
    }
}

// Runs `run` on a fresh folder in /var/tmp whose name starts with
// `prefix`, with a private /tmp that keeps the `kept` paths, and removes
// the folder afterwards; 1 when it failed, saying why on standard error.
inline int runInFreshFolder(const std::string& prefix, const std::vector<fs::path>& kept,
                            const std::function<void(const fs::path& folder)>& run) {
    std::string pattern = "/var/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path folder = pattern;
    int status = 0;
    try {
        privateTmp(kept);
        run(folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}

} // namespace qvn::bench
