// Freeze, thaw and kill on real apps that the tests start: copies of sleep
// and of the shell inside temporary app bundles, each in a process group of
// its own, under names nothing else on the machine carries.

#include "QVNCore/Workload/Sampler.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/OwnProcesses.hpp"
#include "support/PrivatePidNamespace.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::processState;

// The sampler finds apps by name, so the suffix keeps a test from matching processes of another
// run.
std::string uniqueName(const std::string& prefix) { return prefix + "-" + testing::uniqueSuffix(); }

// The children of `parent` once it has `count` of them, each past exec.
std::vector<pid_t> settledChildren(pid_t parent, std::size_t count, const std::string& bundleExecutable) {
    const LibprocProcessListing listing;
    std::vector<pid_t> children;
    const bool settled = testing::waitUntil([&] {
        // The condition runs again on each poll, so the result of the last attempt must go first.
        children.clear();
        for (const pid_t pid : listing.allPids()) {
            if (listing.parent(pid) != parent) continue;
            const auto record = listing.record(pid);
            // Between fork and exec a child still shows its parent's program. Such a child, or one
            // whose record cannot be read, means that the whole round is tried again.
            if (!record || record->path == bundleExecutable) return false;
            children.push_back(pid);
        }
        // The count must match exactly: a child more than expected keeps this waiting until the
        // time is up, just like one too few.
        return children.size() == count;
    });
    if (!settled) throw std::runtime_error("the app's children never settled");
    return children;
}

// Looks once, without waiting. It suits checks that a process is still stopped; use resumes()
// where a change may take a moment to show.
bool isStoppedNow(pid_t pid) { return processState(pid) == 'T'; }

// An entry as a freeze records it: each process with its start time.
FrozenEntry recorded(std::vector<pid_t> pids, std::int64_t at, std::int64_t memMB) {
    FrozenEntry entry{std::move(pids), at, memMB};
    for (const pid_t pid : entry.pids) {
        // A pid without a readable record stays in the entry but gets no start time.
        if (const std::optional<ProcessRecord> record = LibprocProcessListing().record(pid)) {
            entry.noteStart(*record, currentBootSession());
        }
    }
    return entry;
}

bool resumes(pid_t pid) {
    return testing::waitUntil([pid] { return !isStoppedNow(pid); });
}

class SamplerOnRealApps : public ::testing::Test {
protected:
    // An app running in its own group; `script` makes it a shell app
    // ("sh -c script"), else it is a copy of sleep.
    struct App {
        std::string name;
        std::unique_ptr<testing::FakeAppBundle> bundle;
        std::unique_ptr<testing::ChildGroup> process;
        // Holds the main process and its children. It is sorted so that it can be compared
        // directly with the pids of a saved entry.
        std::vector<pid_t> tree; // ascending

        pid_t main() const { return process->pid(); }
        // Names the main process alone. An outcome that counts the children too therefore shows
        // that the sampler found the rest of the tree itself.
        SampledApp sampled(std::int64_t memMB = 0) const {
            SampledApp app;
            app.name = name;
            app.kind = "app";
            app.memMB = memMB;
            app.pids = {main()};
            return app;
        }
    };

    // `children` must be the number of processes that the script leaves running, since
    // settledChildren throws when the count is never reached.
    App launch(const std::string& prefix, const std::optional<std::string>& script = std::nullopt,
               std::size_t children = 0) {
        App app;
        app.name = uniqueName(prefix);
        const std::string id = "com.example." + app.name;
        app.bundle = std::make_unique<testing::FakeAppBundle>(
            folder_.path(), app.name, testing::plistText("CFBundleIdentifier", id), "",
            script ? "/bin/sh" : "/bin/sleep");
        app.process = script ? app.bundle->launch({"-c", *script}) : app.bundle->launch();
        // The children of a shell app show this path until they exec, which is how settledChildren
        // tells that they are not ready.
        const std::string executable = (app.bundle->path() / "Contents" / "MacOS" / app.name).string();
        app.tree = settledChildren(app.main(), children, executable);
        app.tree.push_back(app.main());
        std::sort(app.tree.begin(), app.tree.end());
        return app;
    }

    // Each call gives a new sampler on the same frozen file, so a second one stands for the next
    // start of the program. With thawOnInit it resumes the recorded apps while it is being
    // created.
    std::shared_ptr<Sampler> makeSampler(bool thawOnInit = false,
                                         std::shared_ptr<const ProcessListing> listing = nullptr) {
        SamplerReaders readers;
        if (listing) readers.listing = std::move(listing);
        // The wall clock follows the executor's virtual time, so advancing the executor by 5 s
        // moves recorded times by exactly 5 s. The lambda keeps a pointer to the fixture, so a
        // sampler must not be used after the test ends.
        readers.clock = [this] { return wallStart_ + (executor_.now() - TimePoint{}); };
        SamplerActions actions;
        actions.frozenURL = frozenURL_;
        actions.thawOnInit = thawOnInit;
        return Sampler::create(executor_, executor_, std::move(readers), std::move(actions));
    }

    template <class T>
    T run(Task<T> task) {
        // Drives the executor until the task ends, without advancing the virtual clock here. A
        // kill that has to wait out its grace goes through finish() instead.
        auto handle = spawn(executor_, std::move(task));
        EXPECT_TRUE(executor_.runUntil([&] { return handle.isDone(); }));
        return handle.result();
    }

    // Moves the virtual clock in kill's steps until the kill ends.
    KillOutcome finish(const SpawnHandle<KillOutcome>& handle) {
        for (int step = 0; step < 100 && !handle.isDone(); ++step) {
            executor_.runUntilIdle();
            // The clock moves only while the kill is unfinished, so the time that has passed
            // afterwards is the time the kill took, in steps of 100 ms. The loop gives up after
            // 100 steps, which is 10 virtual seconds.
            if (!handle.isDone()) executor_.advance(100ms);
        }
        EXPECT_TRUE(handle.isDone());
        return handle.result();
    }

    testing::TempDir folder_;
    std::filesystem::path frozenURL_ = folder_ / "config" / "frozen.json";
    ManualExecutor executor_;
    // Cut to whole milliseconds, the unit in which a freeze records its time.
    std::chrono::system_clock::time_point wallStart_ =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
};

TEST_F(SamplerOnRealApps, FreezeStopsTheWholeTreeAndThawResumesIt) {
    const App app = launch("Glacier", "sleep 30 & sleep 30 & wait", 2);
    const auto sampler = makeSampler();

    // The sample names one pid, and the count of 3 is the shell with its two sleeps.
    EXPECT_EQ(run(sampler->freeze(app.sampled(12))), (FreezeOutcome{true, 3, std::nullopt}));
    for (const pid_t pid : app.tree) EXPECT_TRUE(isStoppedNow(pid)) << pid;
    // Repeats the calculation of the sampler's clock, to predict the time in the saved entry.
    const auto wallNow = [this] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   (wallStart_ + (executor_.now() - TimePoint{})).time_since_epoch())
            .count();
    };
    EXPECT_EQ(loadFrozen(frozenURL_), (FrozenApps{{app.name, recorded(app.tree, wallNow(), 12)}}));

    // Freezing an app that is already frozen succeeds, still counts all three processes and
    // replaces the entry: the time is 5 s later and the memory 14 instead of 12.
    executor_.advance(5s);
    EXPECT_EQ(run(sampler->freeze(app.sampled(14))), (FreezeOutcome{true, 3, std::nullopt}));
    EXPECT_EQ(loadFrozen(frozenURL_), (FrozenApps{{app.name, recorded(app.tree, wallNow(), 14)}}));
    EXPECT_EQ(run(sampler->frozenNames()), std::vector<std::string>{app.name});

    EXPECT_EQ(run(sampler->thaw(app.name, std::nullopt)), (FreezeOutcome{true, 3, std::nullopt}));
    for (const pid_t pid : app.tree) EXPECT_TRUE(resumes(pid)) << pid;
    EXPECT_TRUE(run(sampler->frozenNames()).empty());
    // The last thaw leaves the file in place with an empty object; it does not delete it.
    EXPECT_EQ(readWholeFile(frozenURL_), "{}\n");
}

// Two apps started by one launcher share its process group, and an app
// started by another app is part of that app's tree: thawing one app must
// leave the others stopped while the list still says they are frozen.
TEST_F(SamplerOnRealApps, AThawLeavesTheOtherFrozenAppsStopped) {
    const auto bundle = [this](const std::string& prefix, const std::filesystem::path& program) {
        const std::string name = uniqueName(prefix);
        return std::make_unique<testing::FakeAppBundle>(folder_.path(), name, std::nullopt, "", program);
    };
    const auto executable = [](const testing::FakeAppBundle& app) {
        return (app.path() / "Contents" / "MacOS" / app.path().stem()).string();
    };
    const auto host = bundle("Sledge", "/bin/sh");  // starts the guest
    const auto guest = bundle("Rime", "/bin/sleep");
    const auto sibling = bundle("Hoar", "/bin/sleep");
    // The shell's $1 is the host, $2 the guest and $3 the sibling; "launcher" fills $0. The outer
    // shell puts the guest's path into the host's script, so the guest becomes a child of the
    // host, while the host and the sibling are children of the launcher.
    const testing::ChildGroup launcher({"/bin/sh", "-c", R"("$1" -c "\"$2\" 300 & wait" & "$3" 300 & wait)", "launcher",
                                        executable(*host), executable(*guest), executable(*sibling)});
    const auto sampler = makeSampler();
    std::map<std::string, SampledApp> apps;
    for (const auto* app : {host.get(), guest.get(), sibling.get()}) {
        SampledApp sampled;
        sampled.name = app->path().stem().string();
        // Waits for exactly one pid. Before exec, a forked child still runs its parent's program,
        // so the host's name could match two processes for a moment.
        ASSERT_TRUE(testing::waitUntil([&] { return run(sampler->pids(sampled.name)).size() == 1; }));
        sampled.pids = run(sampler->pids(sampled.name));
        apps[sampled.name] = sampled;
    }
    const SampledApp& hostApp = apps.at(host->path().stem().string());
    const SampledApp& guestApp = apps.at(guest->path().stem().string());
    const SampledApp& siblingApp = apps.at(sibling->path().stem().string());
    const auto stopped = [](const SampledApp& app) { return isStoppedNow(app.pids.front()); };

    for (const SampledApp* app : {&guestApp, &siblingApp, &hostApp}) ASSERT_TRUE(run(sampler->freeze(*app)).ok);
    for (const SampledApp* app : {&guestApp, &siblingApp, &hostApp}) ASSERT_TRUE(stopped(*app)) << app->name;

    // The host goes first, as the hardest case: the guest is in its tree and the sibling in its
    // process group, and both must stay stopped. Each later step thaws one more app and checks
    // those that remain.
    const struct {
        const SampledApp* thawed;
        std::vector<const SampledApp*> stillFrozen;
    } steps[] = {
        {&hostApp, {&guestApp, &siblingApp}},
        {&siblingApp, {&guestApp}},
        {&guestApp, {}},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(run(sampler->thaw(step.thawed->name, std::nullopt)).ok) << step.thawed->name;
        EXPECT_TRUE(resumes(step.thawed->pids.front())) << step.thawed->name;
        std::vector<std::string> names;
        for (const SampledApp* app : step.stillFrozen) {
            EXPECT_TRUE(stopped(*app)) << app->name << " after thawing " << step.thawed->name;
            names.push_back(app->name);
        }
        // frozenNames returns the names in ascending order, whereas the table lists them in any
        // order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(run(sampler->frozenNames()), names) << step.thawed->name;
    }
    EXPECT_EQ(readWholeFile(frozenURL_), "{}\n");
}

TEST_F(SamplerOnRealApps, KillingTheAppThatStartedAFrozenAppDropsThatAppsEntry) {
    const std::string guestName = uniqueName("Rime");
    const testing::FakeAppBundle guest(folder_.path(), guestName, std::nullopt);
    // The guest is the host's one child, so killing the host's tree reaches it although the kill
    // names the host.
    const App host = launch("Sledge", "\"" + (guest.path() / "Contents/MacOS" / guestName).string() + "\" 300 & wait", 1);
    const auto sampler = makeSampler();
    SampledApp guestApp;
    guestApp.name = guestName;
    ASSERT_TRUE(testing::waitUntil([&] { return run(sampler->pids(guestName)).size() == 1; }));
    guestApp.pids = run(sampler->pids(guestName));
    ASSERT_TRUE(run(sampler->freeze(guestApp)).ok);

    const auto handle = spawn(executor_, sampler->kill(host.sampled(), 1));
    EXPECT_TRUE(finish(handle).ok);
    // The guest was stopped when the kill began and its own entry was never thawed. The entry must
    // go with the process, or the list would keep an app that has ended.
    EXPECT_TRUE(testing::waitUntilGone(guestApp.pids.front(), 10s));
    EXPECT_TRUE(run(sampler->frozenNames()).empty());
    EXPECT_EQ(readWholeFile(frozenURL_), "{}\n");
}

// A job of another program, stopped by its user, takes the pid of a frozen
// app that has ended: the job itself, or only its child. Whether the entry
// was written with start times or before they were kept, no way out of the
// freeze resumes the job or its group. In a pid namespace of the test's own
// the job gets the very pid; where none can be made, the entry is changed to
// name the job's pid with the app's start time.
class StoppedJobOnAFrozenPid : public SamplerOnRealApps {
protected:
    static constexpr pid_t kAppPid = 500;

    // `chosen` asks for the real pid to be reused, which needs a private pid namespace; otherwise
    // the entry is edited. `childTakesIt` puts the frozen pid on the job's child instead of on the
    // job's shell.
    void takeTheFrozenPid(bool chosen, bool childTakesIt) {
        SCOPED_TRACE(std::string(chosen ? "the pid itself" : "a wrong start time") +
                     (childTakesIt ? ", taken by the job's child" : ", taken by the job"));
        if (chosen) {
            ASSERT_TRUE(testing::nextPidWillBe(kAppPid));
        }
        App app = launch("Floe");
        const pid_t appPid = app.main();
        if (chosen) {
            ASSERT_EQ(appPid, kAppPid);
        }
        // A real freeze writes the entry, so its start times have the form that the sampler itself
        // saves.
        ASSERT_TRUE(run(makeSampler(false, ownProcesses({appPid}))->freeze(app.sampled())).ok);
        FrozenEntry entry = loadFrozen(frozenURL_).at(app.name);
        ASSERT_EQ(entry.started.size(), 1U);
        ASSERT_EQ(entry.startedSinceBoot.size(), 1U);
        ::kill(appPid, SIGKILL);
        // A process that has ended keeps its pid until it is waited for, so the pid cannot be
        // given out again before this.
        app.process->waitForExit();

        // Start times come in clock ticks: a job started within the app's
        // tick could not be told from it, so it is started again.
        std::optional<testing::ChildGroup> job;
        pid_t child = 0;
        pid_t holder = 0;
        ASSERT_TRUE(testing::waitUntil([&] {
            // The job of the last attempt must be gone before the next one can ask for the same
            // pid.
            job.reset();
            // Pids are given out in sequence. For the child to get 500, the shell must take 499
            // and then fork.
            if (chosen) testing::nextPidWillBe(childTakesIt ? appPid - 1 : appPid);
            job.emplace(std::vector<std::string>{"/bin/sh", "-c", "sleep 300 & wait"});
            // /bin/sh may be a link, while a process record shows the real program. Without the
            // resolved path, a child that has not yet reached exec would pass as settled.
            child = settledChildren(job->pid(), 1, std::filesystem::canonical("/bin/sh").string()).front();
            holder = childTakesIt ? child : job->pid();
            const std::optional<ProcessRecord> record = LibprocProcessListing().record(holder);
            return record && record->startedAt &&
                   FrozenEntry::microsecondsOf(*record->startedAt) != entry.started.at(appPid);
        }));
        if (chosen) {
            ASSERT_EQ(holder, appPid);
        } else {
            // The pid could not be chosen, so the entry is moved to the holder's pid and keeps the
            // app's start times. The loop above made sure that the recorded start differs from the
            // holder's own.
            entry.pids = {holder};
            entry.started = {{holder, entry.started.at(appPid)}};
            entry.startedSinceBoot = {{holder, entry.startedSinceBoot.at(appPid)}};
        }
        ::kill(-job->pid(), SIGSTOP);
        // Both must show as stopped before the sampler runs, or the checks below could mistake a
        // late stop for a resumed process.
        ASSERT_TRUE(testing::waitUntil([&] { return isStoppedNow(job->pid()) && isStoppedNow(child); }));

        // The same entry without start times or boot session, so that nothing in it tells the job
        // from the app.
        FrozenEntry written = entry;
        written.started.clear();
        written.boot.clear();
        written.startedSinceBoot.clear();
        for (const FrozenEntry& recorded : {entry, written}) {
            for (const auto& [way, takeIt] : waysOut(app.name)) {
                SCOPED_TRACE(way + (recorded.started.empty() ? ", without start times" : ""));
                // Written again for each way out, because each of them must leave the file empty.
                saveFrozen({{app.name, recorded}}, frozenURL_);
                // For "the next start", creating the sampler already does the work, and its
                // callback has nothing left to do.
                takeIt(makeSampler(way == "the next start", ownProcesses({job->pid(), child})));
                EXPECT_TRUE(isStoppedNow(job->pid()));
                EXPECT_TRUE(isStoppedNow(child));
                // The entry must be dropped even though nothing was resumed: the app it stood for
                // has ended.
                EXPECT_TRUE(loadFrozen(frozenURL_).empty());
            }
        }
    }

private:
    using WayOut = std::function<void(const std::shared_ptr<Sampler>&)>;

    // The sampler sees this test's processes only: Unfreeze All resumes
    // every app a sample shows stopped.
    static std::shared_ptr<const ProcessListing> ownProcesses(std::set<pid_t> pids) {
        return std::make_shared<testing::OwnProcesses>(std::move(pids));
    }
    std::vector<std::pair<std::string, WayOut>> waysOut(const std::string& name) {
        // Unfreeze All passes the apps of a fresh snapshot, in which the stopped job can appear as
        // well. Quit passes none and relies on what was recorded.
        return {
            {"unfreeze", [this, name](const auto& sampler) { run(sampler->thaw(name, std::nullopt)); }},
            {"Unfreeze All", [this](const auto& sampler) { run(sampler->thawAll(run(sampler->snapshot()).apps)); }},
            {"quit", [this](const auto& sampler) { run(sampler->thawAll(std::nullopt)); }},
            {"the next start", [](const auto&) {}},
        };
    }
};

TEST_F(StoppedJobOnAFrozenPid, NoWayOutOfTheFreezeResumesIt) {
    const testing::PidNamespaceRun chosen = testing::runInPrivatePidNamespace([this] {
        for (const bool childTakesIt : {false, true}) takeTheFrozenPid(true, childTakesIt);
    });
    // An empty reason means that the namespace could be made and the cases ran there, so the
    // weaker variant below is not needed.
    if (chosen.unavailable.empty()) {
        EXPECT_TRUE(chosen.passed);
        return;
    }
    std::cout << "[ NOTE     ] no private pid namespace (" << chosen.unavailable << "): a wrong start time instead\n";
    for (const bool childTakesIt : {false, true}) takeTheFrozenPid(false, childTakesIt);
}

// Processes of this test that keep every core busy: each spins until its
// parent (this test) is gone, and two minutes at most.
class Spinners {
public:
    explicit Spinners(const std::filesystem::path& folder) {
        // hardware_concurrency may return 0 when the number is unknown; one spinner is started
        // even then.
        const unsigned count = std::max(1U, std::thread::hardware_concurrency());
        for (unsigned index = 0; index < count; ++index) {
            const std::string name = uniqueName("Spinner");
            // The script counts time with SECONDS, which bash provides and a plain sh may not.
            bundles_.push_back(std::make_unique<testing::FakeAppBundle>(folder, name, std::nullopt, "", "/bin/bash"));
            processes_.push_back(
                bundles_.back()->launch({"-c", "while [ $SECONDS -lt 120 ] && kill -0 $PPID 2>/dev/null; do :; done"}));
        }
    }

private:
    std::vector<std::unique_ptr<testing::FakeAppBundle>> bundles_;
    // Members are destroyed in reverse order, so the processes go before the bundles they were
    // started from.
    std::vector<std::unique_ptr<testing::ChildGroup>> processes_;
};

// A stop shows in the process table only once the stopped process has been
// scheduled, which takes milliseconds when every core is busy.
TEST_F(SamplerOnRealApps, FreezesHoldWhileEveryCoreIsBusy) {
    const App app = launch("Permafrost", "sleep 300 & sleep 300 & wait", 2);
    const auto sampler = makeSampler();
    // Started after the app has settled, so that the load falls on the freezes and not on the
    // launch.
    const Spinners spinners(folder_.path());
    for (int cycle = 0; cycle < 50; ++cycle) {
        // The count must be 3 in each cycle: a freeze that trusted the first look at the process
        // table could miss a process whose stop does not show yet. The first failure ends the
        // test.
        ASSERT_EQ(run(sampler->freeze(app.sampled())), (FreezeOutcome{true, 3, std::nullopt})) << "cycle " << cycle;
        ASSERT_EQ(run(sampler->thaw(app.name, std::nullopt)), (FreezeOutcome{true, 3, std::nullopt}))
            << "cycle " << cycle;
    }
}

TEST_F(SamplerOnRealApps, RefusesTheSystemItselfAndWhatRunsIt) {
    const auto sampler = makeSampler();
    const auto app = [](std::string name, std::vector<pid_t> pids) {
        SampledApp sampled;
        sampled.name = std::move(name);
        sampled.pids = std::move(pids);
        return sampled;
    };
    const std::string self = uniqueName("Self");
    const std::string launcher = uniqueName("Launcher");
    const std::string gone = uniqueName("Gone");
    // The first three cases are refused by name, the empty name included. The next two have
    // harmless names but hold the pid of the test itself or of its parent, so isPauseable says yes
    // and the pids decide. Pids 0 and 1 are not counted as processes of an app, which leaves
    // nothing running.
    const struct {
        SampledApp app;
        bool pauseable;
        std::string error;
    } cases[] = {
        {app("Finder", {}), false, "Finder is protected"},
        {app("qvn-helper", {}), false, "qvn-helper is protected"},
        {app("", {}), false, " is protected"},
        {app(self, {::getpid()}), true, self + " is protected"},
        {app(launcher, {::getppid()}), true, launcher + " is protected"},
        {app(gone, {0, 1}), true, gone + " is not running"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sampler::isPauseable(c.app.name), c.pauseable) << c.app.name;
        EXPECT_EQ(run(sampler->freeze(c.app)), (FreezeOutcome{false, 0, c.error})) << c.app.name;
        // The kill must refuse with the same message as the freeze and signal nothing; in the case
        // of the test's own pid it would otherwise end this test.
        EXPECT_EQ(run(sampler->kill(c.app, 0)), (KillOutcome{false, 0, 0, c.error})) << c.app.name;
    }
    EXPECT_FALSE(isStoppedNow(::getppid()));
}

TEST_F(SamplerOnRealApps, AStartAfterACrashResumesEveryRecordedApp) {
    const App first = launch("Floe");
    const App second = launch("Berg", "sleep 30 & wait", 1);
    // The signals are sent directly and the file is written by hand, which gives the state a
    // crashed run leaves behind without a sampler that still knows the apps.
    for (const pid_t pid : first.tree) ::kill(pid, SIGSTOP);
    for (const pid_t pid : second.tree) ::kill(pid, SIGSTOP);
    ASSERT_TRUE(testing::waitUntil([&] { return isStoppedNow(first.main()) && isStoppedNow(second.main()); }));
    // The second app's child is found through its parent.
    saveFrozen({{first.name, recorded(first.tree, 1, 10)}, {second.name, recorded({second.main()}, 2, 20)}},
               frozenURL_);

    // No task is run on the executor before the checks, so creating the sampler must itself resume
    // the apps and empty the file.
    const auto sampler = makeSampler(true);

    for (const pid_t pid : first.tree) EXPECT_TRUE(resumes(pid)) << pid;
    for (const pid_t pid : second.tree) EXPECT_TRUE(resumes(pid)) << pid;
    EXPECT_EQ(readWholeFile(frozenURL_), "{}\n");
    EXPECT_TRUE(run(sampler->frozenNames()).empty());
}

// The system reads a process's start against the wall clock, so a step of
// that clock between the crashed run and the next start moves what the next
// start reads for the same process; its start since boot stays.
TEST_F(SamplerOnRealApps, AStartAfterACrashAndAClockStepResumesTheFrozenApp) {
    for (const auto step : {1s, -1s}) {
        SCOPED_TRACE(step.count());
        const App app = launch("Floe", "sleep 30 & wait", 1);
        ASSERT_TRUE(run(makeSampler()->freeze(app.sampled())).ok);
        FrozenEntry entry = loadFrozen(frozenURL_).at(app.name);
        ASSERT_EQ(entry.started.size(), app.tree.size());
        // Shifts the recorded wall clock start by a second and leaves the start since boot alone.
        // The entry then looks as if the clock had been set forward, or back for -1 s, and the app
        // must still be recognised.
        for (auto& [pid, micros] : entry.started) micros -= std::chrono::microseconds(step).count();
        saveFrozen({{app.name, entry}}, frozenURL_);

        const auto sampler = makeSampler(true);

        for (const pid_t pid : app.tree) EXPECT_TRUE(resumes(pid)) << pid;
        EXPECT_EQ(readWholeFile(frozenURL_), "{}\n");
    }
}

TEST_F(SamplerOnRealApps, KillTerminatesAnAppThatEndsOnSigterm) {
    const App app = launch("Drift");
    const auto sampler = makeSampler();
    const auto handle = spawn(executor_, sampler->kill(app.sampled(), 1));
    // Lets the kill send its SIGTERM while the virtual clock stands still. The wait that follows
    // takes real time, so the process is gone before the grace begins to run down.
    executor_.runUntilIdle();
    EXPECT_TRUE(testing::waitUntilGone(app.main(), 10s));
    EXPECT_EQ(finish(handle), (KillOutcome{true, 1, 0, std::nullopt}));
    // The grace was one second; the kill must return as soon as it sees the app gone and not wait
    // for the rest.
    EXPECT_LT(executor_.now() - TimePoint{}, 1s);
}

TEST_F(SamplerOnRealApps, KillForcesWhatOutlivesTheGrace) {
    // An ignored signal stays ignored across exec, so the sleep ignores SIGTERM like its shell.
    // Both must be forced, hence 0 ended by themselves and 2 killed.
    const std::string stubborn = "trap '' TERM; sleep 30 & wait";
    for (const double grace : {1.0, 0.0, -3.0}) {
        const App app = launch("Mule", stubborn, 1);
        const auto sampler = makeSampler();
        const TimePoint start = executor_.now();
        const auto handle = spawn(executor_, sampler->kill(app.sampled(), grace));
        EXPECT_EQ(finish(handle), (KillOutcome{true, 0, 2, std::nullopt})) << grace;
        // The kill waits exactly the grace in virtual time, and a negative grace counts as zero.
        EXPECT_EQ(executor_.now() - start, std::chrono::duration_cast<Duration>(std::chrono::duration<double>(
                                               std::max(grace, 0.0))))
            << grace;
        for (const pid_t pid : app.tree) EXPECT_TRUE(testing::waitUntilGone(pid, 10s)) << grace;
    }
}

TEST_F(SamplerOnRealApps, KillingAFrozenAppResumesItFirstAndDropsItsEntry) {
    const App app = launch("Icicle");
    const auto sampler = makeSampler();
    ASSERT_TRUE(run(sampler->freeze(app.sampled())).ok);

    const auto handle = spawn(executor_, sampler->kill(app.sampled(), 1));
    executor_.runUntilIdle();
    EXPECT_TRUE(testing::waitUntilGone(app.main(), 10s));
    // A stopped process does not act on SIGTERM until it is continued. One ended and none forced
    // therefore shows that the app was resumed and not just killed with SIGKILL after the grace.
    EXPECT_EQ(finish(handle), (KillOutcome{true, 1, 0, std::nullopt}));
    // The entry must disappear both from the sampler's own list and from the file, or the next
    // start would look for an app that no longer exists.
    EXPECT_TRUE(run(sampler->frozenNames()).empty());
    EXPECT_TRUE(loadFrozen(frozenURL_).empty());
}

} // namespace
} // namespace qvn
