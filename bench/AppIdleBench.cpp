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

#include "support/AppUnderBench.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace qvn::bench;

constexpr auto kSettle = std::chrono::seconds(5);
constexpr int kLaunchRuns = 7;
constexpr std::string_view kStartsOption = "--starts=";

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
    return runInFreshFolder("qvn-idle-bench", {bundle, platformRoot, QVN_BARE_LABEL_APP}, [&](const fs::path& folder) {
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
    });
}
