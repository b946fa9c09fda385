// What the ice over a frozen app costs the app as a user has it, beside the
// same app with nothing frozen: the CPU share and the wake-ups per second
// of the app and its helper (their reaped children included) while nothing
// happens, with 300 more processes on the machine, as a desktop has
// hundreds; the CPU and wake-ups per activation, in all and above that
// idle cost, while another client activates windows of two other apps ten
// times a second elsewhere on the desktop; and how long the ice takes to be back above its window after
// that window was raised over it (the goal is 90 ms).
//
// The frozen app and the two others are test windows run from bundles in
// the app's home; the app freezes the first through control.sock as a
// user's freeze does. Everything runs on the X server in DISPLAY (one that
// lets any local client in) under the window manager the bench starts, on
// a home, configuration folder, platform root and /tmp of its own (as
// AppIdleBench). Needs root for the private /tmp.
//
// Usage: xvfb-run -a -s "-ac -screen 0 1280x1024x24" FrostIceBench [seconds per window] [window manager]
//        [bundle] [platform root]
//        (default 30, openbox, the built bundle and the built platform root; "none" runs no window manager;
//        the window manager is a shell command: "dbus-run-session -- xfwm4 --compositor=off" for xfwm4)

#include "support/AppUnderBench.hpp"
#include "support/ChildGroup.hpp"
#include "support/FakeAppBundle.hpp"

#include <xcb/xcb.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qvn::bench;

constexpr auto kSettle = std::chrono::seconds(3);
constexpr auto kActivationEvery = std::chrono::milliseconds(100);
constexpr auto kLagLimit = std::chrono::seconds(2);
constexpr int kExtraProcesses = 300;
constexpr int kRaises = 20;
constexpr double kLagGoalMs = 90;
constexpr std::uint32_t kSourcePager = 2;

// Plain processes that only sleep, in a process group of their own.
class ExtraProcesses {
public:
    explicit ExtraProcesses(int count) {
        for (int index = 0; index < count; ++index) {
            const pid_t pid = ::fork();
            if (pid < 0) throw std::runtime_error("fork");
            if (pid == 0) {
                ::setpgid(0, group_ == 0 ? 0 : group_);
                ::execl("/bin/sleep", "sleep", "infinity", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::setpgid(pid, group_ == 0 ? pid : group_);
            if (group_ == 0) group_ = pid;
            pids_.push_back(pid);
        }
    }
    ~ExtraProcesses() {
        ::kill(-group_, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    ExtraProcesses(const ExtraProcesses&) = delete;
    ExtraProcesses& operator=(const ExtraProcesses&) = delete;

private:
    pid_t group_ = 0;
    std::vector<pid_t> pids_;
};

// A test window app run from a bundle in the app's home; its one window's
// id once it is mapped.
class WindowApp {
public:
    WindowApp(const fs::path& home, const std::string& name, const std::string& geometry)
        : report_(home / (name + ".report")),
          bundle_(home / "Applications", name,
                  qvn::testing::plistText("CFBundleName", name) +
                      qvn::testing::plistText("CFBundleIdentifier", "com.qvn.bench." + name),
                  "", QVN_TEST_WINDOW),
          process_(bundle_.launch({"--report", report_.string(), geometry})) {
        const auto start = Clock::now();
        while (!(std::istringstream(fileText(report_)) >> word_ >> index_ >> window_) || word_ != "window") {
            if (Clock::now() - start > kLaunchLimit) throw std::runtime_error(name + " never mapped its window");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    xcb_window_t window() const { return window_; }

private:
    fs::path report_;
    qvn::testing::FakeAppBundle bundle_;
    std::unique_ptr<qvn::testing::ChildGroup> process_;
    std::string word_;
    int index_ = 0;
    xcb_window_t window_ = 0;
};

class Desktop {
public:
    Desktop() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) throw std::runtime_error("no X server in DISPLAY");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Desktop() { xcb_disconnect(connection_); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The root's children, bottom to top.
    std::vector<xcb_window_t> stackingOrder() const {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        std::vector<xcb_window_t> order;
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            order.assign(children, children + xcb_query_tree_children_length(tree));
        }
        std::free(tree);
        return order;
    }

    // The window manager's frame around `window`, or the window itself.
    xcb_window_t rootChildOf(xcb_window_t window) const {
        for (;;) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
            const xcb_window_t parent = tree != nullptr ? tree->parent : root_;
            std::free(tree);
            if (parent == root_ || parent == XCB_WINDOW_NONE) return window;
            window = parent;
        }
    }

    // The shown override-redirect child of the root that `pid` made,
    // taller than a pill: the ice.
    std::optional<xcb_window_t> iceOf(pid_t pid) const {
        const xcb_atom_t pidAtom = atomNamed(connection_, "_NET_WM_PID");
        for (const xcb_window_t child : stackingOrder()) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, child), nullptr);
            const bool overlay = attributes != nullptr && attributes->override_redirect != 0;
            std::free(attributes);
            if (!overlay || !shownBy(connection_, child, pidAtom, pid)) continue;
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, child), nullptr);
            const bool tall = geometry != nullptr && geometry->height > 60;
            std::free(geometry);
            if (tall) return child;
        }
        return std::nullopt;
    }

    bool above(xcb_window_t upper, xcb_window_t lower) const {
        const std::vector<xcb_window_t> order = stackingOrder();
        return std::ranges::find(order, upper) > std::ranges::find(order, lower);
    }

    // To the top of the stack without activating it, as `xdotool
    // windowraise` does to its frame (icewm and fluxbox let any client
    // raise a frame; openbox and xfwm4 keep their frames below windows they
    // do not manage, so there nothing covers the ice).
    void raise(xcb_window_t window) const {
        const std::uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, rootChildOf(window), XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        xcb_flush(connection_);
    }

    // As a taskbar asks the window manager to activate a window.
    void activate(xcb_window_t window) const {
        askWindowManager(window, "_NET_ACTIVE_WINDOW", {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE});
    }

    bool windowManagerRuns() const {
        xcb_get_property_reply_t* check = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, root_, atomNamed(connection_, "_NET_SUPPORTING_WM_CHECK"),
                             XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        const bool runs = check != nullptr && xcb_get_property_value_length(check) == 4;
        std::free(check);
        return runs;
    }

private:
    void askWindowManager(xcb_window_t window, const char* type, const std::array<std::uint32_t, 3>& data) const {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atomNamed(connection_, type);
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

// The app and its helper with what they reaped: what a user sees them cost.
struct Cost {
    double seconds = 0;
    long long ticks = 0;
    double wakeups = 0;
};

Cost costOver(const Started& app, const Started& helper, const std::function<void()>& during, double seconds) {
    std::this_thread::sleep_for(kSettle);
    Followed followedApp(app.pid());
    Followed followedHelper(helper.pid());
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        during();
        followedApp.sample();
        followedHelper.sample();
    }
    const double window = secondsSince(start);
    const Figures a = followedApp.figures(window);
    const Figures h = followedHelper.figures(window);
    return {window, a.ownTicks + a.childTicks + h.ownTicks + h.childTicks, (a.wakeups + h.wakeups) * window};
}

double millisecondsOf(long long ticks) { return 1000.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)); }

void printIdle(const char* title, const Cost& cost) {
    std::printf("  %-34s %8.3f %% core %10.2f wake-ups/s\n", title, percentOf(cost.ticks, cost.seconds),
                cost.wakeups / cost.seconds);
}

// What the activations cost beyond what the same time costs while nothing
// happens (the app's periodic sampling of every process runs either way).
double millisecondsAboveIdle(const Cost& cost, const Cost& idle, int activations) {
    const double idleShare = millisecondsOf(idle.ticks) / idle.seconds * cost.seconds;
    return (millisecondsOf(cost.ticks) - idleShare) / activations;
}

void printPerActivation(const char* title, const Cost& cost, const Cost& idle, int activations) {
    std::printf("  %-34s %8.3f ms CPU %10.2f wake-ups per activation (%d activations); %.3f ms above idle\n",
                title, millisecondsOf(cost.ticks) / activations, cost.wakeups / activations, activations,
                millisecondsAboveIdle(cost, idle, activations));
}

// Activations of the two other apps' windows in turn, one each period.
struct Activations {
    const Desktop& desktop;
    std::vector<xcb_window_t> windows;
    int sent = 0;
    Clock::time_point next;

    void operator()() {
        if (sent == 0) next = Clock::now();
        std::this_thread::sleep_until(next);
        desktop.activate(windows[static_cast<std::size_t>(sent) % windows.size()]);
        ++sent;
        next += kActivationEvery;
    }
};

// Each raise of the frozen window over its ice; the time until the ice is back above its
// frame, counted only where the frame was seen above the ice in between.
std::vector<double> iceLags(const Desktop& desktop, xcb_window_t window, xcb_window_t ice) {
    std::vector<double> lags;
    for (int raise = 0; raise < kRaises; ++raise) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        desktop.raise(window);
        bool covered = false;
        while (Clock::now() - start < kLagLimit) {
            const xcb_window_t frame = desktop.rootChildOf(window);
            const bool iceAbove = desktop.above(ice, frame);
            covered = covered || !iceAbove;
            if (covered && iceAbove) break;
        }
        if (covered) lags.push_back(secondsSince(start) * 1000);
    }
    std::ranges::sort(lags);
    return lags;
}

void run(const fs::path& bundle, const fs::path& platformRoot, const fs::path& folder, double seconds,
         const std::string& windowManager) {
    const Desktop desktop;
    prepareFolder(folder / "wm", platformRoot);
    std::unique_ptr<Started> manager;
    if (windowManager != "none") {
        manager = std::make_unique<Started>(std::vector<std::string>{"/bin/sh", "-c", "exec " + windowManager}, folder / "wm");
        const auto start = Clock::now();
        while (!desktop.windowManagerRuns()) {
            if (Clock::now() - start > kLaunchLimit) throw std::runtime_error(windowManager + " did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    prepareFolder(folder / "app", platformRoot);
    const std::unique_ptr<Started> helper = startHelper(bundle, folder / "app");
    const Launch quorvane = launch((bundle / "Contents/MacOS/QuorvaneApp").string(), folder / "app", platformRoot, true);
    const fs::path control = folder / "app" / "config" / "control.sock";
    const pid_t pid = quorvane.started->pid();
    if (!dashboardShown(pid, control, true, false)) throw std::runtime_error("the dashboard did not open");
    if (!dashboardShown(pid, control, false, true)) throw std::runtime_error("the dashboard did not close");

    const fs::path home = folder / "app" / "home";
    const WindowApp frozen(home, "Frosty", "100,100,400,300,cc3333");
    const WindowApp hither(home, "Hither", "700,100,300,200,3333cc");
    const WindowApp thither(home, "Thither", "700,450,300,200,33cc33");
    const ExtraProcesses extra(kExtraProcesses);
    std::printf("%s, %d more processes sleeping; windows of %.0f s after %lld s to settle; CPU and wake-ups of "
                "the app and its helper, their reaped children included\n",
                windowManager.c_str(), kExtraProcesses, seconds, static_cast<long long>(kSettle.count()));
    std::fflush(stdout);

    const auto idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };
    Activations beforeIce{desktop, {hither.window(), thither.window()}, 0, {}};
    const Cost noIce = costOver(*quorvane.started, *helper, idle, seconds);
    const Cost noIceActivated = costOver(*quorvane.started, *helper, std::ref(beforeIce), seconds);

    require(ask(control, command("workload.freeze", R"({"bundle_id":"com.qvn.bench.Frosty"})")), "workload.freeze");
    std::optional<xcb_window_t> ice;
    const auto start = Clock::now();
    while (!(ice = desktop.iceOf(pid))) {
        if (Clock::now() - start > kLaunchLimit) throw std::runtime_error("no ice over the frozen window");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const Cost iceUp = costOver(*quorvane.started, *helper, idle, seconds);
    Activations withIce{desktop, {hither.window(), thither.window()}, 0, {}};
    const Cost iceActivated = costOver(*quorvane.started, *helper, std::ref(withIce), seconds);
    const std::vector<double> lags = iceLags(desktop, frozen.window(), *ice);

    std::printf("\nnothing happening\n");
    printIdle("no ice", noIce);
    printIdle("ice up", iceUp);
    std::printf("  ratios ice up to no ice: CPU %s, wake-ups %s\n",
                ratio(percentOf(iceUp.ticks, iceUp.seconds), percentOf(noIce.ticks, noIce.seconds)).c_str(),
                ratio(iceUp.wakeups / iceUp.seconds, noIce.wakeups / noIce.seconds).c_str());
    std::printf("\nanother client activating windows of two other apps every %lld ms\n",
                static_cast<long long>(kActivationEvery.count()));
    printPerActivation("no ice", noIceActivated, noIce, beforeIce.sent);
    printPerActivation("ice up", iceActivated, iceUp, withIce.sent);
    std::printf("  ratios ice up to no ice: CPU %s, wake-ups %s; ice up to the goal of 1 ms: %s, above idle %s\n",
                ratio(static_cast<double>(iceActivated.ticks) / withIce.sent,
                      static_cast<double>(noIceActivated.ticks) / beforeIce.sent)
                    .c_str(),
                ratio(iceActivated.wakeups / withIce.sent, noIceActivated.wakeups / beforeIce.sent).c_str(),
                ratio(millisecondsOf(iceActivated.ticks) / withIce.sent, 1).c_str(),
                ratio(millisecondsAboveIdle(iceActivated, iceUp, withIce.sent), 1).c_str());
    std::printf("\nthe ice back above its window after the window was raised over it, %zu of %d raises taken\n",
                lags.size(), kRaises);
    if (!lags.empty()) {
        std::printf("  median %.1f ms, slowest %.1f ms; slowest to the goal of %.0f ms: %s\n", lags[lags.size() / 2],
                    lags.back(), kLagGoalMs, ratio(lags.back(), kLagGoalMs).c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 30;
    const std::string windowManager = argc > 2 ? argv[2] : "openbox";
    const fs::path bundle = argc > 3 ? argv[3] : QVN_APP_BUNDLE;
    const fs::path platformRoot = argc > 4 ? argv[4] : QVN_BUILT_PLATFORM_ROOT;
    return runInFreshFolder("qvn-frost-bench", {bundle, platformRoot, QVN_TEST_WINDOW}, [&](const fs::path& folder) {
        run(bundle, platformRoot, folder, seconds, windowManager);
    });
}
