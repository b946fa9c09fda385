// Sleep blockers and disk cleanup over the session and workload parts: real
// holders of power assertions in the test's platform root (the caffeinate
// stand-in, and copies of programs placed where the Mac keeps its own), the
// workspace stand-in, and the cleanup catalogue in the test's home.

#include "AppStateFixture.hpp"

#include "QuorvaneApp/State/BlockerAction.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QVNCore/Services/CleanupError.hpp"
#include "platform/Workspace.hpp"
#include "support/FakeAppBundle.hpp"

#include <csignal>
#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pairs real processes with the executor's scripted clock. A holder takes and drops its assertion
// in real time, so the helpers poll for it, while the controller's own wait passes when a test
// advances the clock.
class BlockersAndDiskTest : public testing::AppStateFixture {
protected:
    // blockers_ was built from *workload_ and goes first; both go before the base fixture, whose
    // session they were built on.
    void TearDown() override {
        blockers_.reset();
        workload_.reset();
        holders_.clear();
        AppStateFixture::TearDown();
    }

    BlockersAndDisk& make() {
        makeSession();
        const AppEnvironment environment = this->environment();
        workload_ = std::make_unique<WorkloadControl>(context(), session(), environment.workloadUses());
        blockers_ = std::make_unique<BlockersAndDisk>(context(), *workload_, environment.assertionReader,
                                                      environment.diskUsage);
        return *blockers_;
    }
    BlockersAndDisk& blockers() { return *blockers_; }

    // The root's caffeinate holding an idle-sleep assertion.
    testing::ChildGroup& caffeinate() { return run({(root() / "usr/bin/caffeinate").string(), "-i"}); }
    // The caffeinate program copied to `relativePath` in the root and run
    // from there.
    testing::ChildGroup& holderAt(const fs::path& relativePath) {
        // Copies the program because the location of the executable is what gets classified. The
        // copy fails if the file exists, so a path can be used once per test.
        const fs::path copy = root() / relativePath;
        fs::create_directories(copy.parent_path());
        fs::copy_file(root() / "usr/bin/caffeinate", copy);
        return run({copy.string(), "-i"});
    }
    // An app in the root whose executable is caffeinate, with extra
    // Info.plist entries.
    testing::ChildGroup& appHolder(const std::string& extraEntries = "") {
        const std::string name = "Player" + testing::uniqueSuffix();
        bundles_.push_back(std::make_unique<testing::FakeAppBundle>(
            root(), name, testing::plistText("CFBundleIdentifier", "com.example." + name) + extraEntries, "",
            root() / "usr/bin/caffeinate"));
        holders_.push_back(bundles_.back()->launch({"-i"}));
        return *holders_.back();
    }
    // The vector stores pointers, so the returned reference stays valid when later holders make it
    // grow.
    testing::ChildGroup& run(std::vector<std::string> argv) {
        holders_.push_back(std::make_unique<testing::ChildGroup>(std::move(argv)));
        return *holders_.back();
    }

    // The holder's entry, once the registry lists it.
    SleepAssertion listed(pid_t pid) {
        std::optional<SleepAssertion> found;
        EXPECT_TRUE(testing::waitUntil([&] {
            // Reads the registry anew on each try, because a process that has just started may not
            // hold its assertion yet.
            for (const SleepAssertion& each : IOKitSleepAssertionReader().assertions()) {
                if (each.pid == pid) found = each;
            }
            return found.has_value();
        })) << pid;
        // After a timeout the failure is already recorded, and an entry with empty texts lets the
        // case go on without reading an empty optional.
        return found.value_or(SleepAssertion{pid, "", "", "", ""});
    }
    // Looks at the list the controller last published, unlike listed(), which asks the registry
    // itself.
    bool isListed(pid_t pid) const {
        const auto& list = blockers_->assertions().value();
        return std::any_of(list.begin(), list.end(), [&](const SleepAssertion& each) { return each.pid == pid; });
    }
    // Signal 0 is not delivered; the call just reports whether the process can be signalled.
    static bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0; }

    // Runs endBlocker up to its settling wait; the holder may then end.
    SpawnHandle<void> startEnding(const SleepAssertion& blocker) {
        // Stops once the list has been read and a timer is pending, which together mark the
        // settling wait. A call that ends without waiting, as for a system holder, is recognised
        // by isDone().
        auto handle = spawn(executor, blockers().endBlocker(blocker));
        executor.runUntil(
            [&] { return handle.isDone() || (blockers().assertionsUpdated().value() && executor.pendingCount() > 0); },
            10s);
        return handle;
    }
    void finishEnding(SpawnHandle<void>& handle) {
        // Moves the clock past the settling wait, after which the controller reads the list again.
        // The holder should have exited by now, or that second read would still find it.
        executor.advance(BlockersAndDisk::kEndSettle);
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }, 10s));
    }

    std::optional<Banner> banner() const { return const_cast<BlockersAndDiskTest*>(this)->context().banner().value(); }

    void plant(const fs::path& relativePath, std::size_t bytes) const {
        fs::create_directories((home() / relativePath).parent_path());
        std::ofstream(home() / relativePath) << std::string(bytes, 'x');
    }

private:
    std::vector<std::unique_ptr<testing::FakeAppBundle>> bundles_;
    std::vector<std::unique_ptr<testing::ChildGroup>> holders_;
    std::unique_ptr<WorkloadControl> workload_;
    std::unique_ptr<BlockersAndDisk> blockers_;
};

// What runs from the root stands for the Mac's own program, named by the
// path it stands in for.
TEST_F(BlockersAndDiskTest, HoldersAreClassifiedByPathNameAndActivationPolicy) {
    // The pid is kept because two cases use it. The same process is quit under its own name but
    // counts as system when named Finder, so the name is considered before the activation policy.
    const pid_t regularApp = appHolder().pid();
    const pid_t menuBarApp = appHolder(testing::plistTrue("LSUIElement")).pid();
    struct Case {
        const char* what;
        SleepAssertion blocker;
        BlockerAction expected;
    };
    const std::vector<Case> cases{
        {"the caffeinate stand-in", listed(caffeinate().pid()), BlockerAction::stop},
        {"under usr/", listed(holderAt("usr/libexec/renderd").pid()), BlockerAction::system},
        {"under sbin/", listed(holderAt("sbin/backupd").pid()), BlockerAction::system},
        {"under System/", listed(holderAt("System/Library/CoreServices/mdsd").pid()), BlockerAction::system},
        {"a regular app", listed(regularApp), BlockerAction::quit},
        {"a regular app named Finder", SleepAssertion{regularApp, "Finder", "", "", ""}, BlockerAction::system},
        {"an accessory app", listed(menuBarApp), BlockerAction::system},
        {"a pid that has exited", SleepAssertion{testing::pidOfEndedProcess(), "gone", "", "", ""},
         BlockerAction::system},
    };
    for (const Case& each : cases) EXPECT_EQ(blockerAction(each.blocker), each.expected) << each.what;
    EXPECT_EQ(toString(BlockerAction::stop), "stop");
    EXPECT_EQ(parseEnum<BlockerAction>("system"), BlockerAction::system);
}

TEST_F(BlockersAndDiskTest, StoppingCaffeinateSendsSigtermAndReadsTheListAgain) {
    make();
    testing::ChildGroup& holder = caffeinate();
    const SleepAssertion blocker = listed(holder.pid());

    auto ending = startEnding(blocker);
    EXPECT_TRUE(isListed(holder.pid())) << "read before acting";
    ASSERT_FALSE(ending.isDone()) << "waits before reading again";
    // Waits for the real exit before the scripted clock moves, so the second read cannot race with
    // the signal.
    holder.waitForExit();
    finishEnding(ending);
    EXPECT_FALSE(isListed(holder.pid()));
    EXPECT_TRUE(blockers().assertionsUpdated().value());
    EXPECT_FALSE(banner());
}

TEST_F(BlockersAndDiskTest, AGoneOrRenamedBlockerIsReportedAndNothingIsSent) {
    make();
    const pid_t running = caffeinate().pid();
    SleepAssertion renamed = listed(running);
    // The pid is still alive and holds an assertion, but the name no longer matches. That counts
    // as gone, so a process that took over an old pid is not signalled by mistake.
    renamed.name = "renamed";
    for (const SleepAssertion& blocker : {renamed, SleepAssertion{testing::pidOfEndedProcess(), "gone", "", "", ""}}) {
        // Removes the banner of the previous round, so each round has to post its own.
        context().clearBanner();
        finish(blockers().endBlocker(blocker));
        ASSERT_TRUE(banner()) << blocker.name;
        EXPECT_EQ(banner()->text, "That blocker is gone already.");
        EXPECT_EQ(banner()->tone, Tone::info);
    }
    EXPECT_TRUE(isRunning(running));
}

TEST_F(BlockersAndDiskTest, ASystemHolderIsLeftAloneWithoutABanner) {
    make();
    const pid_t system = holderAt("usr/libexec/powerd").pid();
    // The action for this path is system, so nothing is sent and there is no effect to wait for:
    // the call finishes without the clock moving.
    auto ending = startEnding(listed(system));
    EXPECT_TRUE(ending.isDone()) << "no wait after sending nothing";
    EXPECT_TRUE(isRunning(system));
    EXPECT_FALSE(banner());
}

TEST_F(BlockersAndDiskTest, ARegularAppIsAskedToQuitThroughTheWorkspace) {
    make();
    testing::ChildGroup& app = appHolder();
    auto ending = startEnding(listed(app.pid()));
    app.waitForExit();
    finishEnding(ending);
    // A missing file is read as an empty object, so the size check below reports it as zero
    // requests instead of a parse error.
    const auto state = nlohmann::json::parse(readRootFile("var/workspace.json").value_or("{}"));
    ASSERT_EQ(state["requests"].size(), 1U) << state.dump();
    EXPECT_EQ(state["requests"][0]["action"], "terminate");
    EXPECT_EQ(state["requests"][0]["pid"], app.pid());
    EXPECT_EQ(state["requests"][0]["signalled"], true);
    EXPECT_FALSE(isListed(app.pid()));
}

TEST_F(BlockersAndDiskTest, NothingIsSentWhileShuttingDown) {
    make();
    const pid_t running = caffeinate().pid();
    const SleepAssertion blocker = listed(running);
    // With shutdown held, the call returns before even its first read, which is why the time of
    // the last update stays empty.
    const auto closed = context().shuttingDown().hold();
    finish(blockers().endBlocker(blocker));
    EXPECT_TRUE(isRunning(running));
    EXPECT_FALSE(blockers().assertionsUpdated().value());
}

class DiskActions : public BlockersAndDiskTest {
protected:
    void SetUp() override {
        BlockersAndDiskTest::SetUp();
        // 2048 × 1024 bytes are the 2.0 MB that the deletion case expects to see freed. With the
        // two small entries this gives three rows.
        plant(".npm/_cacache/index", 2048 * 1024);
        plant(".ollama/models", 4096);
        plant(".cache/pip/wheel", 4096);
    }
    // Sorted, so the comparisons do not depend on the order in which the scan lists its rows.
    std::vector<std::string> rowIds() {
        std::vector<std::string> ids;
        for (const CleanupItem& item : blockers().diskItems().value()) ids.push_back(item.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// A visit's work ends with its memory sample; the scan, when there is one,
// starts right after it.
TEST_F(DiskActions, TheFirstDiskVisitScansOnceAndLaterVisitsKeepTheRows) {
    AppState& state = makeState();
    int scans = 0;
    int samples = 0;
    // Counts the changes to true, so one scan adds one although the flag changes twice.
    const Subscription scanWatch = state.blockers().scanningDisk().subscribe([&](bool on) { scans += on ? 1 : 0; });
    const Subscription sampleWatch = state.workload().memory().subscribe([&](const auto&) { ++samples; });
    DashboardActivity& dashboard = state.dashboard();
    dashboard.setVisibleTab(DashboardTab::settings);
    dashboard.setDashboardVisible(true);
    const auto visitDisk = [&] {
        // Remembers the sample count, so the wait below cannot be satisfied by an earlier visit's
        // sample.
        const int before = samples;
        dashboard.setVisibleTab(DashboardTab::disk);
        executor.advance(DashboardActivity::kTabSettleDelay);
        EXPECT_TRUE(executor.runUntil(
            [&] { return samples > before && !state.blockers().scanningDisk().value(); }, 20s));
        // Leaves the tab again, so that the next visit is a real change of tab.
        dashboard.setVisibleTab(DashboardTab::settings);
    };
    visitDisk();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(state.blockers().diskItems().value().size(), 3U);
    // A fourth entry that a scan would find. The count stays at three after the second visit and
    // reaches four once scanDisk() is called, which shows the rows were kept and not read again.
    plant("Library/pnpm/store", 4096);
    visitDisk();
    EXPECT_EQ(scans, 1) << "no second scan";
    EXPECT_EQ(state.blockers().diskItems().value().size(), 3U);
    finish(state.blockers().scanDisk());
    EXPECT_EQ(state.blockers().diskItems().value().size(), 4U) << "a rescan";
}

TEST_F(DiskActions, DeletingDuringAScanDoesNothing) {
    make();
    // Spawned and left running, so the deletion arrives while scanningDisk is true. It is dropped
    // without a banner, and the files stay.
    const auto scanning = spawn(executor, blockers().scanDisk());
    ASSERT_TRUE(executor.runUntil([&] { return blockers().scanningDisk().value(); }, 10s));
    finish(blockers().deleteDiskItem("npm"));
    EXPECT_TRUE(fs::exists(home() / ".npm/_cacache"));
    EXPECT_FALSE(banner());
    EXPECT_TRUE(executor.runUntil([&] { return scanning.isDone(); }, 10s));
    EXPECT_FALSE(blockers().scanningDisk().value());
}

TEST_F(DiskActions, ADeletionSaysWhatItFreedOrWhyItFailedAndRescans) {
    make();
    finish(blockers().scanDisk());
    ASSERT_EQ(rowIds(), (std::vector<std::string>{"npm", "ollama", "pip"}));

    finish(blockers().deleteDiskItem("npm"));
    ASSERT_TRUE(banner());
    EXPECT_EQ(banner()->text, "Freed 2.0 MB.");
    EXPECT_EQ(banner()->tone, Tone::info);
    EXPECT_FALSE(fs::exists(home() / ".npm/_cacache"));
    EXPECT_FALSE(blockers().scanningDisk().value());

    // Removed without the controller's knowledge, so the missing pip row below can come only from
    // a new scan. The npm row remains although its cache was deleted.
    fs::remove_all(home() / ".cache/pip");
    finish(blockers().deleteDiskItem("ollama"));
    ASSERT_TRUE(banner());
    EXPECT_EQ(banner()->text, CleanupError::unknownCandidate().what());
    EXPECT_EQ(banner()->tone, Tone::error);
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"npm", "ollama"})) << "rescanned after the failure";
    EXPECT_FALSE(blockers().scanningDisk().value());
}

TEST_F(DiskActions, PurgeAsksOnceAndSaysHowItWent) {
    make();
    writeRootFile("var/osascript.json", R"({"approve": true})");
    finish(blockers().purgeCaches());
    ASSERT_TRUE(banner());
    EXPECT_EQ(banner()->text, "Purge finished. It drops the disk buffer cache only — app memory is untouched.");
    EXPECT_EQ(banner()->tone, Tone::info);
    EXPECT_TRUE(readRootFile("var/purge.json")) << "the stand-in only records";

    writeRootFile("var/osascript.json", R"({"approve": false})");
    finish(blockers().purgeCaches());
    ASSERT_TRUE(banner());
    // Compares just the start, so whatever follows the error text in the banner is left open.
    EXPECT_TRUE(banner()->text.starts_with("execution error: User canceled. (-128)")) << banner()->text;
    EXPECT_EQ(banner()->tone, Tone::error);
}

} // namespace
} // namespace qvn
