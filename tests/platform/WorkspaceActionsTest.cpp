/*
 * Drives a Workspace against real processes started from fake app bundles. The file
 * var/workspace.json in the fixture's root is the shared record of the app in front, the hidden
 * apps and the requests made; tests change it through Workspace and WorkspaceState or write it
 * directly. Observers notice such changes and post their deliveries to a ManualExecutor, so a
 * callback runs only when the test runs that executor. An observation must stay alive for as long
 * as its callbacks are wanted.
 */
#include "platform/Workspace.hpp"

#include "platform/WorkspaceBundle.hpp"
#include "platform/WorkspaceState.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "support/ChildGroup.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"

#include <signal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qvn::platform {
namespace {

using testing::ChildGroup;
using testing::FakeAppBundle;
using testing::plistText;

class WorkspaceActionsTest : public testing::PlatformFixture {
protected:
    // A bundle with a name and identifier of its own in `folder`.
    std::unique_ptr<FakeAppBundle> makeBundle(const std::filesystem::path& folder, bool withExecutable = true) {
        // The suffix gives each bundle an identifier of its own, so a lookup by identifier finds
        // no app of another test.
        const std::string suffix = testing::uniqueSuffix();
        bundleId = "com.qvn.test.workspace" + suffix;
        std::string entries = plistText("CFBundleIdentifier", bundleId) + plistText("CFBundleName", "App" + suffix);
        if (withExecutable) entries += plistText("CFBundleExecutable", "App" + suffix);
        return std::make_unique<FakeAppBundle>(folder, "App" + suffix, entries);
    }
    // Throws when the process is no app, which ends the test at the cause instead of at a later
    // use of an empty optional.
    RunningApplication appOf(const ChildGroup& process) const {
        const auto app = workspace.runningApplication(process.pid());
        if (!app) throw std::runtime_error("not an app");
        return *app;
    }
    nlohmann::json state() const { return nlohmann::json::parse(readRootFile("var/workspace.json").value_or("{}")); }
    // The recorded actions in order, with "!" after those that sent a signal: a terminate that
    // signalled reads "terminate!", one that was only noted reads "terminate".
    std::vector<std::string> requests() const {
        std::vector<std::string> actions;
        // Held in a variable because a loop over a part of the temporary would outlive it before
        // C++23. It is const, and operator[] on a const object needs the key to exist, so a
        // request must have been recorded before this is called.
        const nlohmann::json recorded = state();
        for (const auto& request : recorded["requests"]) {
            actions.push_back(request["action"].get<std::string>() + (request["signalled"].get<bool>() ? "!" : ""));
        }
        return actions;
    }
    // The text written holds nothing but the app in front: hidden apps and requests recorded
    // earlier are not carried over.
    void writeFrontmost(pid_t pid) const {
        writeRootFile("var/workspace.json", R"({"frontmost": )" + std::to_string(pid) + "}");
    }
    // Runs `steps` on a copy of the state, which then replaces the file in
    // one go: a watcher sees only where the steps ended.
    void writtenAtOnce(const WorkspaceState& state, const std::function<void(const WorkspaceState&)>& steps) const {
        const std::filesystem::path elsewhere = home() / "elsewhere";
        std::filesystem::create_directories(elsewhere / "var");
        // The state file must exist already, or the copy throws; callers write the state once
        // before they come here. Overwriting lets a test do this more than once.
        std::filesystem::copy_file(state.path(), elsewhere / "var" / "workspace.json",
                                   std::filesystem::copy_options::overwrite_existing);
        const WorkspaceState copy(elsewhere);
        // The steps must work on the copy they are given. A write to the original would be seen by
        // the watcher at once and then lost in the rename.
        steps(copy);
        // A rename swaps the file in one step, but only within one filesystem, so the home and the
        // root have to share one.
        std::filesystem::rename(copy.path(), state.path());
    }

    Workspace workspace;
    // The identifier of the bundle made last: each makeBundle call overwrites it.
    std::string bundleId;
};

TEST_F(WorkspaceActionsTest, FindsAppsByPidAndBundleIdentifier) {
    const auto bundle = makeBundle(home());
    const auto first = bundle->launch();
    const auto second = bundle->launch();
    // A live process that belongs to no bundle: being alive is not enough to be an app.
    ChildGroup plain({"/bin/sleep", "30"});

    EXPECT_EQ(workspace.runningApplication(first->pid())->bundleIdentifier, bundleId);
    EXPECT_FALSE(workspace.runningApplication(plain.pid()));
    EXPECT_FALSE(workspace.runningApplication(testing::pidOfEndedProcess()));
    const auto instances = workspace.runningApplications(bundleId);
    ASSERT_EQ(instances.size(), 2u);
    // Instances come in order of pid, not of launch. The first one started can have the higher pid
    // once the system's pids have wrapped round, hence the minimum.
    EXPECT_EQ(instances[0].processIdentifier, std::min(first->pid(), second->pid()));
    EXPECT_TRUE(workspace.runningApplications("com.qvn.test.none" + testing::uniqueSuffix()).empty());
}

TEST_F(WorkspaceActionsTest, TheFrontmostAppIsThePidTheStateNames) {
    const auto bundle = makeBundle(home());
    const auto app = bundle->launch();
    ChildGroup plain({"/bin/sleep", "30"});
    // Nothing has been written yet, so no app is in front.
    EXPECT_FALSE(workspace.frontmostApplication());
    writeFrontmost(app->pid());
    EXPECT_EQ(workspace.frontmostApplication(), appOf(*app));
    writeFrontmost(plain.pid());
    EXPECT_FALSE(workspace.frontmostApplication());
    // A value of the wrong type reads as no app in front, not as an error.
    writeRootFile("var/workspace.json", R"({"frontmost": "soon"})");
    EXPECT_FALSE(workspace.frontmostApplication());
}

TEST_F(WorkspaceActionsTest, ActivateHideAndUnhideAreRecorded) {
    const auto bundle = makeBundle(home());
    const auto process = bundle->launch();
    const RunningApplication app = appOf(*process);

    EXPECT_TRUE(workspace.activate(app));
    EXPECT_EQ(workspace.frontmostApplication(), app);
    EXPECT_TRUE(workspace.hide(app));
    EXPECT_TRUE(workspace.isHidden(app));
    // The state keeps hidden apps as bare pids.
    EXPECT_EQ(state()["hidden"], nlohmann::json::array({process->pid()}));
    EXPECT_FALSE(workspace.frontmostApplication()) << "a hidden app is not in front";
    EXPECT_TRUE(workspace.unhide(app));
    EXPECT_FALSE(workspace.isHidden(app));
    // None of the three actions carries a "!", since none sends a signal.
    EXPECT_EQ(requests(), (std::vector<std::string>{"activate", "hide", "unhide"}));
}

// Whoever brings a hidden app to the front shows it: the state never names
// an app both in front and hidden.
TEST_F(WorkspaceActionsTest, AHiddenAppPutInFrontIsNoLongerHidden) {
    const auto bundle = makeBundle(home());
    const auto process = bundle->launch();
    const RunningApplication app = appOf(*process);
    ASSERT_TRUE(workspace.hide(app));
    // This state object shares nothing with the workspace but the file, so the workspace has to
    // read the change from there.
    WorkspaceState(root()).setFrontmost(app.processIdentifier);
    EXPECT_EQ(workspace.frontmostApplication(), app);
    EXPECT_FALSE(workspace.isHidden(app));
    EXPECT_TRUE(workspace.hide(app));
    EXPECT_TRUE(workspace.isHidden(app));

    // A window of no app in front leaves no app in front.
    WorkspaceState(root()).setFrontmost(app.processIdentifier);
    WorkspaceState(root()).clearFrontmost();
    EXPECT_FALSE(workspace.frontmostApplication());
}

// Shown and hidden again between two reads of a watcher (as an app
// activated from outside and sent away at once is), the app is reported
// hidden again; hidden twice in a row, once.
TEST_F(WorkspaceActionsTest, AnAppShownAndHiddenAgainBetweenTwoReadsIsReportedHiddenAgain) {
    const auto bundle = makeBundle(home());
    const auto process = bundle->launch();
    const RunningApplication app = appOf(*process);
    // Hidden before anything observes, so this first hiding is the starting point and is not
    // reported.
    ASSERT_TRUE(workspace.hide(app));
    // The scratch state continues from this snapshot. The list of hidden pids is the same before
    // and after the two steps, so the report has to rest on something else the state keeps, and
    // that must carry on from the first hiding.
    const nlohmann::json firstTurn = state();
    ManualExecutor main;
    int hides = 0;
    const auto observation =
        workspace.observe(WorkspaceEvent::hidden, postingTo(main), [&](const RunningApplication&) { ++hides; });

    // Written whole, so the watcher can only read the state after both.
    const WorkspaceState scratch(root() / "scratch");
    writeRootFile("scratch/var/workspace.json", firstTurn.dump());
    scratch.setFrontmost(app.processIdentifier);
    scratch.setHidden(app.processIdentifier, true);
    std::filesystem::rename(scratch.path(), WorkspaceState(root()).path());
    EXPECT_TRUE(main.runUntil([&] { return hides == 1; }));
    EXPECT_TRUE(workspace.hide(app));
    // Hiding an app that is hidden already succeeds but is no new event. The wait has to run out
    // its 300 ms, since only time can show that nothing arrives.
    EXPECT_FALSE(main.runUntil([&] { return hides > 1; }, std::chrono::milliseconds(300)));
}

TEST_F(WorkspaceActionsTest, TerminateEndsAnAppInTheHomeFolderAndForceTerminateOneThatIgnoresIt) {
    const auto polite = makeBundle(home());
    const auto quitting = polite->launch();
    const RunningApplication quits = appOf(*quitting);
    EXPECT_FALSE(workspace.isTerminated(quits));
    EXPECT_TRUE(workspace.terminate(quits));
    // The signal only asks the process to end, so the test waits for it instead of checking at
    // once.
    EXPECT_TRUE(testing::waitUntil([&] { return workspace.isTerminated(quits); }));

    // The other place whose apps may be signalled: the first bundle lies in the home folder, this
    // one under the root.
    const auto stubborn = makeBundle(root() / "Applications");
    const auto staying = stubborn->launchIgnoringSigterm();
    const RunningApplication stays = appOf(*staying);
    // True means the signal was sent, not that the app ended: this one ignores SIGTERM and is
    // still there after the wait below.
    EXPECT_TRUE(workspace.terminate(stays));
    EXPECT_FALSE(testing::waitUntil([&] { return workspace.isTerminated(stays); }, std::chrono::milliseconds(300)));
    EXPECT_TRUE(workspace.forceTerminate(stays));
    EXPECT_TRUE(testing::waitUntil([&] { return workspace.isTerminated(stays); }));
    EXPECT_EQ(requests(), (std::vector<std::string>{"terminate!", "terminate!", "forceTerminate!"}));

    // Signals to a pid that is no longer the app's would reach a stranger.
    EXPECT_FALSE(workspace.forceTerminate(quits));
}

TEST_F(WorkspaceActionsTest, TerminateReachesTheHelpersInTheBundleButNotOtherChildren) {
    const auto bundle = makeBundle(home());
    const std::filesystem::path macOS = bundle->path() / "Contents" / "MacOS";
    std::filesystem::copy_file(std::filesystem::canonical("/bin/sh"), macOS / "Shell");
    // The same program as the other child started below; only its place in the bundle tells the
    // two apart.
    std::filesystem::copy_file(std::filesystem::canonical("/bin/sleep"), macOS / "Helper");
    // Rewrites the Info.plist to name the copied shell as the executable, so that the shell
    // started below counts as the app.
    std::ofstream(bundle->path() / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" << plistText("CFBundleIdentifier", bundleId)
        << plistText("CFBundleExecutable", "Shell") << "</dict></plist>\n";
    // The first argument after the script becomes $0, so the shell starts the helper from the
    // bundle and then /bin/sleep, both in the background. The final wait keeps the shell alive as
    // their parent.
    ChildGroup main(
        {(macOS / "Shell").string(), "-c", "\"$0\" 31 & /bin/sleep 32 & wait", (macOS / "Helper").string()});
    // Resolved because the system reports a process's executable by its real path, and /bin or the
    // program in it can be a link.
    const std::filesystem::path otherProgram = std::filesystem::canonical("/bin/sleep");
    pid_t helper = 0;
    pid_t other = 0;
    // A child that has been forked but has not yet started its program still shows the shell as
    // its executable and matches neither path. The loop therefore goes on until both are found.
    ASSERT_TRUE(testing::waitUntil([&] {
        for (const pid_t pid : allPids()) {
            if (parentOf(pid) != main.pid()) continue;
            const auto executable = executableOf(pid);
            if (executable == macOS / "Helper") helper = pid;
            if (executable == otherProgram) other = pid;
        }
        return helper != 0 && other != 0;
    }));

    const RunningApplication app = appOf(main);
    EXPECT_TRUE(workspace.terminate(app));
    EXPECT_TRUE(testing::waitUntil([&] { return workspace.isTerminated(app) && testing::isGone(helper); }));
    // Checked after the helper is gone, so the signals have been sent by then. Being a child of
    // the app is not enough to be ended with it.
    EXPECT_FALSE(testing::isGone(other));
}

TEST_F(WorkspaceActionsTest, AnAppOutsideTheRootAndHomeIsOnlyRecorded) {
    // A temporary folder of its own, in neither the root nor the home folder.
    testing::TempDir elsewhere;
    const auto bundle = makeBundle(elsewhere.path());
    const auto process = bundle->launch();
    const RunningApplication app = appOf(*process);
    EXPECT_FALSE(workspace.terminate(app));
    EXPECT_FALSE(workspace.forceTerminate(app));
    // Leaves a signal, had one been sent, time to take effect before the app is taken to be alive.
    EXPECT_FALSE(testing::waitUntil([&] { return workspace.isTerminated(app); }, std::chrono::milliseconds(300)));
    EXPECT_EQ(requests(), (std::vector<std::string>{"terminate", "forceTerminate"}));
}

TEST_F(WorkspaceActionsTest, OpeningABundleStartsItsExecutableAndBringsItToTheFront) {
    const auto bundle = makeBundle(root() / "Applications");
    // The path as a Mac would have it, without the root in front. The workspace finds the bundle
    // under the root, as the bundlePath below shows.
    const std::string macPath = "/Applications/" + bundle->path().filename().string();
    const auto opened = workspace.openApplication(macPath, {"30"});
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->bundlePath, bundle->path().string());
    EXPECT_EQ(workspace.runningApplication(opened->processIdentifier), opened);
    EXPECT_EQ(workspace.frontmostApplication(), opened);
    // The result only describes the process and does not own it, so the test ends the app itself.
    EXPECT_TRUE(workspace.forceTerminate(*opened));
    EXPECT_TRUE(testing::waitUntil([&] { return workspace.isTerminated(*opened); }));

    // A bundle whose Info.plist names no executable has nothing to start; a bundle that does not
    // exist fails the same way.
    const auto empty = makeBundle(home(), false);
    EXPECT_FALSE(workspace.openApplication(empty->path()));
    EXPECT_FALSE(workspace.openApplication("/usr/sbin/NoSuch.app"));
}

TEST_F(WorkspaceActionsTest, ActivationsAndEndsArriveOnTheExecutorWhileObserved) {
    const auto bundle = makeBundle(home());
    const auto process = bundle->launch();
    const RunningApplication app = appOf(*process);
    const auto otherBundle = makeBundle(home());
    const auto otherProcess = otherBundle->launch();
    const RunningApplication other = appOf(*otherProcess);
    ManualExecutor main;
    std::vector<RunningApplication> activated;
    ChildGroup plain({"/bin/sleep", "30"});
    const pid_t gone = testing::pidOfEndedProcess();
    // The lists live outside the block below because the callbacks refer to them and because they
    // are looked at again after the observations have ended.
    std::vector<pid_t> ended;
    {
        const auto activations = workspace.observe(WorkspaceEvent::activated, postingTo(main),
                                                   [&](const RunningApplication& a) { activated.push_back(a); });
        // One app, one plain program and one process already gone: the ends are expected one by
        // one, so the list grows from 1 to 3 entries.
        const auto ends = workspace.observeEnds({app.processIdentifier, plain.pid(), gone}, postingTo(main),
                                                [&](pid_t pid) { ended.push_back(pid); });
        EXPECT_TRUE(main.runUntil([&] { return ended.size() == 1; }));
        EXPECT_EQ(ended, std::vector<pid_t>{gone}) << "a process gone before the watch, at once";
        writeFrontmost(process->pid());
        EXPECT_TRUE(main.runUntil([&] { return activated.size() == 1; }));
        writeFrontmost(otherProcess->pid());
        EXPECT_TRUE(main.runUntil([&] { return activated.size() == 2; }));
        EXPECT_EQ(activated, (std::vector<RunningApplication>{app, other}));

        // A stopped process ends too; a plain program's end is told as well.
        ::kill(app.processIdentifier, SIGSTOP);
        // SIGKILL ends a stopped process, whereas SIGTERM would stay pending until the process is
        // continued.
        EXPECT_TRUE(workspace.forceTerminate(app));
        EXPECT_TRUE(main.runUntil([&] { return ended.size() == 2; }));
        EXPECT_EQ(ended.back(), app.processIdentifier);
        ::kill(plain.pid(), SIGKILL);
        EXPECT_TRUE(main.runUntil([&] { return ended.size() == 3; }));
        EXPECT_EQ(ended.back(), plain.pid());
        // Runs whatever is still queued, so a second report of the same end would show in the
        // count.
        main.runUntilIdle();
        EXPECT_EQ(ended.size(), 3u) << "each end once";
    }
    // The other app was in front last, so this is a change an observer would report if it were
    // still there.
    writeFrontmost(process->pid());
    main.runUntilIdle();
    EXPECT_EQ(activated.size(), 2u) << "nothing once the observation ended";
}

TEST_F(WorkspaceActionsTest, PidsWrittenIntoAndOutOfHiddenReportEachAppOnce) {
    const auto bundle = makeBundle(home());
    const auto first = bundle->launch();
    const auto second = bundle->launch();
    const auto third = bundle->launch();
    ChildGroup plain({"/bin/sleep", "30"});
    const RunningApplication b = appOf(*second);
    const std::string p = std::to_string(plain.pid());
    const std::string x = std::to_string(appOf(*first).processIdentifier);
    const std::string y = std::to_string(b.processIdentifier);
    const std::string z = std::to_string(appOf(*third).processIdentifier);
    // Written before the observations start, so the third app counts as hidden from the beginning:
    // the first step expects its "-" without a "+" ever being seen.
    writeRootFile("var/workspace.json", R"({"hidden": [)" + z + "]}");

    ManualExecutor main;
    std::vector<std::string> seen;
    // Makes a callback that notes each event as its kind followed by the pid. The kind is captured
    // by value because the parameter is gone once note returns, while the literal it points to
    // stays.
    const auto note = [&](const char* kind) {
        return [&seen, kind](const RunningApplication& app) {
            seen.push_back(kind + std::to_string(app.processIdentifier));
        };
    };
    const auto hidden = workspace.observe(WorkspaceEvent::hidden, postingTo(main), note("+"));
    const auto unhidden = workspace.observe(WorkspaceEvent::unhidden, postingTo(main), note("-"));
    const auto activations = workspace.observe(WorkspaceEvent::activated, postingTo(main), note("front"));
    struct Step {
        std::string hiddenList;
        std::vector<std::string> expected; // in any order
    };
    // A pid that is no app (the plain program, a bogus entry) reports nothing.
    // The two events are watched apart and a watcher that reads late sees
    // only the latest list, so every step makes both watchers report: a
    // step is done only once both have read it.
    const std::vector<Step> steps{
        {x, {"+" + x, "-" + z}},
        {y + ", " + p, {"+" + y, "-" + x}},
        {x + ", " + z + ", \"soon\"", {"+" + x, "+" + z, "-" + y}},
        {y, {"+" + y, "-" + x, "-" + z}},
        {z, {"+" + z, "-" + y}},
    };
    // The order of the steps matters, as each expected list is the difference from the step
    // before. In the third, the list goes from y and p to x and z: x and z are reported hidden and
    // y unhidden, while p leaves without a word because it is no app.
    for (const Step& step : steps) {
        seen.clear();
        // Replaced whole, as the stand-in's own writers do: a poll must
        // never read a half-written list.
        const std::filesystem::path partial = writeRootFile("var/workspace.json.partial", R"({"hidden": [)" + step.hiddenList + "]}");
        std::filesystem::rename(partial, partial.parent_path() / "workspace.json");
        // Waits for at least the expected number, not exactly that many: a surplus report then
        // fails the comparison below, which shows what came, instead of this wait.
        EXPECT_TRUE(main.runUntil([&] { return seen.size() >= step.expected.size(); })) << step.hiddenList;
        main.runUntilIdle();
        // The two events may be delivered in either order, so both lists are sorted before they
        // are compared.
        std::ranges::sort(seen);
        std::vector<std::string> expected = step.expected;
        std::ranges::sort(expected);
        EXPECT_EQ(seen, expected) << step.hiddenList;
    }
    // Hiding through the workspace reports the app as well; nothing else
    // about the state is an activation.
    seen.clear();
    // The last step left only the third app hidden, so this adds one app to the list and takes
    // none away: a single "+" is expected.
    EXPECT_TRUE(workspace.hide(b));
    EXPECT_TRUE(main.runUntil([&] { return !seen.empty(); }));
    main.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"+" + y});
}

// On Linux /proc/self/task has one entry for each thread of the process. The iterator can be
// walked only once, so each count opens the folder anew.
std::size_t threadCount() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Each observation had a thread that woke and read the state on every
// write; an app makes six.
TEST_F(WorkspaceActionsTest, ObservationsThroughAWorkspaceAndItsCopiesShareOneThread) {
    const auto bundle = makeBundle(home());
    const auto process = bundle->launch();
    // Counted before the first observation, so threads that run for other reasons do not matter:
    // only the difference is compared.
    const std::size_t before = threadCount();
    ManualExecutor main;
    std::vector<std::string> seen;
    const Workspace copy = workspace;
    {
        const auto hidden = workspace.observe(WorkspaceEvent::hidden, postingTo(main),
                                              [&](const RunningApplication&) { seen.push_back("hidden"); });
        const auto first = workspace.observe(WorkspaceEvent::activated, postingTo(main),
                                             [&](const RunningApplication&) { seen.push_back("first"); });
        const auto second = copy.observe(WorkspaceEvent::activated, postingTo(main),
                                         [&](const RunningApplication&) { seen.push_back("second"); });
        // Three observations, two kinds of event and two Workspace objects add one thread between
        // them.
        EXPECT_EQ(threadCount(), before + 1);
        writeFrontmost(process->pid());
        EXPECT_TRUE(main.runUntil([&] { return seen.size() == 2; }));
        main.runUntilIdle();
        // One change reaches both observers of that event, in the order they were registered, and
        // the observer of hiding hears nothing.
        EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    }
    // The count is taken at once, without a wait, so ending the last observation must not return
    // before the thread has finished.
    EXPECT_EQ(threadCount(), before) << "no thread once nothing observes";
}

// A watcher that reads late sees only the last of several writes: an app
// hidden and brought to the front again in between still reads as
// activated anew, while naming the app already in front changes nothing.
TEST_F(WorkspaceActionsTest, AnAppSentAwayAndBroughtBackBetweenTwoReadingsIsActivatedAgain) {
    const auto bundle = makeBundle(home());
    const auto process = bundle->launch();
    const pid_t pid = appOf(*process).processIdentifier;
    const WorkspaceState state(root());
    state.setFrontmost(pid);
    // The whole reading is kept, not just the pid, so the comparison below also covers what the
    // state remembers besides the app in front.
    const WorkspaceState::Reading inFront = state.read();
    state.setFrontmost(pid);
    EXPECT_EQ(state.read(), inFront) << "named again while in front";

    ManualExecutor main;
    int activations = 0;
    const auto observation =
        workspace.observe(WorkspaceEvent::activated, postingTo(main), [&](const RunningApplication&) { ++activations; });
    writtenAtOnce(state, [&](const WorkspaceState& copy) {
        copy.setHidden(pid, true);
        copy.setFrontmost(pid);
        // The pid in front is the same before and after the two steps. A watcher that compared
        // pids alone would miss the activation.
        EXPECT_EQ(copy.read().frontmost, inFront.frontmost);
    });
    EXPECT_TRUE(main.runUntil([&] { return activations == 1; }));
}

// An app that came to the front and left it again before the watcher read
// the file was still activated: it is heard once, by its own pid.
TEST_F(WorkspaceActionsTest, AnActivationThatLeftTheFrontBeforeTheReadingIsHeard) {
    const auto bundle = makeBundle(home());
    const auto process = bundle->launch();
    const pid_t pid = appOf(*process).processIdentifier;
    const WorkspaceState state(root());
    // Starts with no app in front; writtenAtOnce also needs a state file that it can copy.
    state.clearFrontmost();

    ManualExecutor main;
    std::vector<pid_t> activated;
    const auto observation = workspace.observe(
        WorkspaceEvent::activated, postingTo(main),
        [&](const RunningApplication& app) { activated.push_back(app.processIdentifier); });
    // No app is in front before these steps and none after them, so the pid has to come from what
    // the state keeps about the activation itself.
    writtenAtOnce(state, [&](const WorkspaceState& copy) {
        copy.setFrontmost(pid);
        copy.clearFrontmost();
    });
    ASSERT_TRUE(main.runUntil([&] { return !activated.empty(); }));
    // Runs anything still queued, so the comparison below would show a second report.
    main.runUntilIdle();
    EXPECT_EQ(activated, std::vector<pid_t>{pid});
}

TEST_F(WorkspaceActionsTest, ADeliveryPostedBeforeTheObservationEndedDoesNothing) {
    const auto bundle = makeBundle(home());
    const auto process = bundle->launch();
    ManualExecutor main;
    int calls = 0;
    auto observation =
        workspace.observe(WorkspaceEvent::activated, postingTo(main), [&](const RunningApplication&) { ++calls; });
    writeFrontmost(process->pid());
    // Waits until the delivery is queued but does not run it: the observation has to end between
    // the two.
    ASSERT_TRUE(testing::waitUntil([&] { return main.pendingCount() > 0; }));
    // Assigning an empty observation ends the old one. The delivery already in the queue must find
    // that out when it runs, or it would call back into something its owner has given up.
    observation = WorkspaceObservation();
    main.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace qvn::platform
