/*
 * Checks how a Sampler turns a process table into per-app rows, and how its rows change from one
 * sample to the next. The fixture hands the sampler a fake table, fixed RAM, a clock held in now_
 * and a counting bundle reader, so a test edits the table or the clock, calls sample() and
 * compares the snapshot. Because a sampler remembers its previous sample, the order of edits and
 * samples within a test matters. The last test swaps the fake table for a real launched app and a
 * background executor, to cover the path the fakes bypass.
 */
#include "QVNCore/Workload/Sampler.hpp"

#include "QVNCore/Async/BackgroundExecutor.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/FakeProcessTable.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

namespace qvn {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::FakeProcessTable;
using WallTime = std::chrono::system_clock::time_point;

const std::string kEditorBundle = "/Applications/Editor.app";
const std::string kEditor = kEditorBundle + "/Contents/MacOS/Editor";
const std::string kEditorHelper = kEditorBundle + "/Contents/Frameworks/Editor Helper.app/Contents/MacOS/Editor Helper";
const std::string kTool = "/Users/me/bin/tool";

// Fills in total RAM alone and leaves the other metrics at their defaults, so memory percentages
// in a test depend on one chosen number.
class FixedMetrics final : public SystemMetricsReading {
public:
    explicit FixedMetrics(std::int64_t ramMB) : ramMB_(ramMB) {}
    SystemMetrics metrics() const override {
        SystemMetrics metrics;
        metrics.totalRAMMB = ramMB_;
        return metrics;
    }

private:
    std::int64_t ramMB_;
};

// The default priority of -1 leads to a core of "unknown" in the tests below, while 4 leads to
// "eco" and 31 to "full".
ProcessRecord process(pid_t pid, const std::string& path, std::uint64_t footprint, std::int32_t priority = -1) {
    ProcessRecord record;
    record.pid = pid;
    record.path = path;
    record.footprintBytes = footprint;
    record.priority = priority;
    return record;
}

// cpuNanos is the total since startedAt, not a share. The sampler needs both: the total gives a
// rate between two samples, and the start gives a lifetime average when there is no usable earlier
// sample.
ProcessRecord busy(pid_t pid, const std::string& path, std::uint64_t cpuNanos, WallTime startedAt) {
    ProcessRecord record = process(pid, path, 0);
    record.cpuTimeNanos = cpuNanos;
    record.startedAt = startedAt;
    return record;
}

// A sampler over a fake table, driven on a manual executor, with a clock
// the test moves and a bundle reader that counts its calls.
class SamplerWithFakes : public ::testing::Test {
protected:
    // The same manual executor fills both executor roles, so nothing runs until the test drives
    // it. The clock and the bundle reader capture this, so the sampler must not be used after the
    // fixture is gone. The clock reads now_ at each call, which lets a test move time after the
    // sampler was made.
    std::shared_ptr<Sampler> makeSampler(std::int64_t ramMB) {
        SamplerReaders readers;
        readers.listing = table_;
        readers.metrics = std::make_shared<FixedMetrics>(ramMB);
        readers.clock = [this] { return now_; };
        readers.bundleMetadata = [this](std::string_view bundlePath) {
            ++metadataReads_[std::string(bundlePath)];
            return BundleMetadata{"com.example.editor", "Editor"};
        };
        return Sampler::create(executor_, executor_, std::move(readers));
    }

    // Spawning alone does not finish the snapshot: runUntil has to turn the executor until the
    // handle is done, and only then is the result read.
    SampleSnapshot sample(const std::shared_ptr<Sampler>& sampler) {
        auto handle = spawn(executor_, sampler->snapshot());
        EXPECT_TRUE(executor_.runUntil([&] { return handle.isDone(); }));
        return handle.result();
    }

    // Returns a reference into the snapshot passed in. With a temporary snapshot it is valid only
    // to the end of the full expression, so callers read a field at once or copy the whole
    // SampledApp. A missing name throws, which fails the test with that name instead of
    // dereferencing end().
    static const SampledApp& app(const SampleSnapshot& snapshot, const std::string& name) {
        const auto found = std::find_if(snapshot.apps.begin(), snapshot.apps.end(),
                                        [&](const SampledApp& app) { return app.name == name; });
        if (found == snapshot.apps.end()) throw std::runtime_error("no app " + name);
        return *found;
    }

    ManualExecutor executor_;
    std::shared_ptr<FakeProcessTable> table_ = std::make_shared<FakeProcessTable>();
    // Far enough past the clock's epoch that start times some seconds earlier are still ordinary
    // positive times.
    WallTime now_ = WallTime{} + std::chrono::hours(500'000);
    std::map<std::string, int> metadataReads_;
};

TEST_F(SamplerWithFakes, GroupsTheProcessTableIntoAppsAndBareBinaries) {
    constexpr std::uint64_t MiB = 1 << 20;
    // This program and its parent are labelled too, but protected.
    table_->add(process(getpid(), "/Users/me/bin/quorvane", 9 * MiB), 900);
    table_->add(process(900, "/Users/me/bin/launcher", 9 * MiB), 1);
    table_->add(process(100, kEditor, 2 * MiB, 4), 1);
    table_->add(process(101, kEditorHelper, MiB, 31), 100);
    table_->add(process(102, kTool, MiB / 2), 100);
    table_->add(process(103, kTool, MiB / 2), getpid());
    // Three entries that must yield no row: a system binary, a process with an empty path and a
    // pid that is listed but has no record by the time it is read.
    table_->add(process(104, "/usr/sbin/syncd", MiB), 1);
    table_->add(process(105, "", MiB), 1);
    table_->addVanished(106);
    const auto sampler = makeSampler(16384);

    const SampleSnapshot snapshot = sample(sampler);

    // The two Editor processes add up to 2 + 1 = 3 MB. That is about 0.018 % of 16384 MB, which
    // appears as 0.0 because percentages are rounded to one decimal. The core is "eco" from the
    // main executable's priority 4, although the helper runs at 31.
    SampledApp editor{"Editor", "com.example.editor", "app", 3, 0.0, 0.0, 2, {100, 101}, false, false, "eco", {}};
    SampledApp tool{"tool", std::nullopt, "bin", 1, 0.0, 0.0, 2, {102, 103}, false, false, "unknown", {}};
    // One origin per distinct launcher: pid 102 was started by Editor's pid 100, while pid 103 was
    // started by this test process. As that parent is protected, its origin reads "unknown" and
    // carries no pid.
    tool.origins = {{"Editor", "app", {"Editor"}, 1, {100}}, {"unknown", "system", {}, 1, {}}};
    EXPECT_EQ(snapshot.apps, (std::vector<SampledApp>{editor, tool}));
    EXPECT_FALSE(snapshot.cpuExact);
    EXPECT_EQ(snapshot.system.totalRAMMB, 16384);
    EXPECT_EQ(snapshot.timestamp, now_);
    // One read per pid and sample, even for entries that are dropped later. The protected process
    // is excluded before its record is read at all, hence the zero.
    for (const pid_t pid : {100, 101, 102, 103, 104, 105, 106}) EXPECT_EQ(table_->recordReads(pid), 1) << pid;
    EXPECT_EQ(table_->recordReads(getpid()), 0);
}

TEST_F(SamplerWithFakes, CpuIsARateOnlyBetweenSamplesMoreThanAFifthOfASecondApart) {
    const WallTime start = now_;
    table_->add(busy(100, "/Users/me/bin/early", 1'000'000'000, start - seconds(10)), 1);
    const auto sampler = makeSampler(0);

    // Without an earlier sample the figure is a lifetime average: 1 s of CPU over 10 s of life is
    // 10 %, and cpuExact stays false.
    const SampleSnapshot first = sample(sampler);
    EXPECT_FALSE(first.cpuExact);
    EXPECT_DOUBLE_EQ(app(first, "early").cpu, 10);

    now_ = start + seconds(2);
    // Adding pid 100 again replaces its record. It used 1 s more CPU in the 2 s since the first
    // sample, so its rate is 50 %; the lifetime average would have been 2 s over 12 s.
    table_->add(busy(100, "/Users/me/bin/early", 2'000'000'000, start - seconds(10)), 1);
    table_->add(busy(101, "/Users/me/bin/late", 1'000'000'000, start - seconds(8)), 1);
    const SampleSnapshot second = sample(sampler);
    EXPECT_TRUE(second.cpuExact);
    EXPECT_DOUBLE_EQ(app(second, "early").cpu, 50);
    EXPECT_DOUBLE_EQ(app(second, "late").cpu, 10); // new since the first: lifetime average

    // Now "late" has an earlier sample to compare with: from 1 s to 2 s of CPU within 2 s gives 50
    // %.
    now_ = start + seconds(4);
    table_->add(busy(101, "/Users/me/bin/late", 2'000'000'000, start - seconds(8)), 1);
    EXPECT_DOUBLE_EQ(app(sample(sampler), "late").cpu, 50);

    // Exactly 200 ms is still too short a gap, so the limit itself does not count as enough. The
    // CPU figure falls back to the lifetime average, yet cpuExact remains true.
    now_ += milliseconds(200);
    ProcessRecord late = busy(101, "/Users/me/bin/late", 2'000'000'000, start - seconds(8));
    late.footprintBytes = 1 << 20;
    table_->add(late, 1);
    const SampleSnapshot tooSoon = sample(sampler);
    EXPECT_TRUE(tooSoon.cpuExact);
    EXPECT_DOUBLE_EQ(app(tooSoon, "late").cpu, 16.4); // 2 s over 12.2 s of life
    EXPECT_DOUBLE_EQ(app(tooSoon, "late").memPercent, 100); // RAM read as 0 counts as 1 MB
}

// The helper lives in an .app nested inside Editor.app, yet only the outer bundle is looked up.
// The count must stay at one across two samples and after a new pid joins the group. The core is
// "full" here because the main executable has priority 31, the reverse of the grouping test.
TEST_F(SamplerWithFakes, ReadsEachBundleOnceForItsLife) {
    table_->add(process(100, kEditor, 0, 31), 1);
    table_->add(process(101, kEditorHelper, 0, 4), 100);
    const auto sampler = makeSampler(16384);
    EXPECT_EQ(app(sample(sampler), "Editor").core, "full");
    table_->add(process(102, kEditor, 0, 4), 1); // a second copy of the main executable
    const SampledApp editor = app(sample(sampler), "Editor");
    EXPECT_EQ(editor.bundleId, "com.example.editor");
    EXPECT_EQ(editor.processCount, 3);
    EXPECT_EQ(metadataReads_, (std::map<std::string, int>{{kEditorBundle, 1}}));
}

// A sampler keeps its groups between samples to reuse their room: what a
// later sample shows must still be the table as it is now.
TEST_F(SamplerWithFakes, ALaterSampleShowsTheTableAsAFreshSamplerWould) {
    table_->add(process(100, kEditor, 0, 4), 1);
    table_->add(process(101, kEditorHelper, 0, 31), 100);
    table_->add(process(102, kTool, 0), 100);
    table_->add(process(110, "/Applications/Gone.app/Contents/MacOS/Gone", 0), 1);
    const auto sampler = makeSampler(16384);
    // The first sample fills the groups with values that must not leak into the next: Editor's
    // core, the tool's origin and the whole of Gone.
    const SampleSnapshot first = sample(sampler);
    ASSERT_EQ(app(first, "Editor").core, "eco");
    ASSERT_EQ(app(first, "tool").origins.front().name, "Editor");

    table_->remove(100); // the main executable ends: its helper and the tool stay
    table_->remove(110);
    // Pid 102 is added again with parent 1, since the Editor process that had been its parent has
    // ended.
    table_->add(process(102, kTool, 0), 1);
    table_->add(process(103, kTool, 0), 1);
    const SampleSnapshot later = sample(sampler);

    // A new sampler has no earlier groups, so comparing with it catches leftovers in any field,
    // not just in those checked by name below.
    EXPECT_EQ(later.apps, sample(makeSampler(16384)).apps);
    EXPECT_EQ(later.apps.size(), 2u) << "Gone ended";
    // With the main executable gone, the core comes from the remaining helper at priority 31, and
    // both tool processes now share launchd as a single origin with a count of 2.
    EXPECT_EQ(app(later, "Editor").core, "full");
    EXPECT_EQ(app(later, "tool").origins, (std::vector<ProcessOrigin>{{"launchd", "system", {"launchd"}, 2, {}}}));
}

// The sample is the machine's: the app's name is one no other run shares.
TEST(Sampler, SeesARealAppOffTheMainThread) {
    const testing::TempDir folder;
    const std::string name = "Sketchpad-" + testing::uniqueSuffix();
    const testing::FakeAppBundle bundle(
        folder.path(), name,
        testing::plistText("CFBundleIdentifier", "com.example.sketchpad") +
            testing::plistText("CFBundleExecutable", name));
    // The returned object has to stay alive until the sample is taken, as its process is the one
    // being looked for.
    const auto child = bundle.launch();

    ManualExecutor executor;
    BackgroundExecutor background(executor);
    // Only the metrics are replaced; the listing, the clock and the bundle reader are left unset,
    // so the sampler uses its own.
    SamplerReaders readers;
    readers.metrics = std::make_shared<FixedMetrics>(16384);
    const auto sampler = Sampler::create(executor, background, std::move(readers));
    auto handle = spawn(executor, sampler->snapshot());
    ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }));

    const std::vector<SampledApp>& apps = handle.result().apps;
    const auto sketchpad = std::find_if(apps.begin(), apps.end(),
                                        [&](const SampledApp& app) { return app.name == name; });
    ASSERT_NE(sketchpad, apps.end());
    EXPECT_EQ(sketchpad->kind, "app");
    EXPECT_EQ(sketchpad->bundleId, "com.example.sketchpad");
    // An exact list, so a second process attributed to this bundle would fail as well.
    EXPECT_EQ(sketchpad->pids, (std::vector<pid_t>{child->pid()}));
    EXPECT_FALSE(sketchpad->frozen);
    EXPECT_TRUE(sketchpad->origins.empty());
}

} // namespace
} // namespace qvn
