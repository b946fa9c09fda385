// Freeze, thaw and kill over a process table held in memory, with a
// signaller that records every call and plays its effect on the table:
// rollback, reused pids, the process-group step and the sampler's lifetime.

#include "QVNCore/Workload/Sampler.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "support/ChildGroup.hpp"
#include "support/FakeProcessTable.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::FakeProcessTable;
using WallTime = std::chrono::system_clock::time_point;

constexpr std::int32_t kSleeping = 3;
constexpr std::int32_t kStopped = 4;
constexpr std::int32_t kZombie = 5;

const std::string kStuck = "/Applications/Stuck.app/Contents/MacOS/Stuck";
// When the table's processes started, unless a test says otherwise.
const WallTime kStarted = WallTime{} + 1000s;

ProcessRecord process(pid_t pid, const std::string& path, std::int32_t status = kSleeping,
                      std::optional<WallTime> startedAt = kStarted) {
    ProcessRecord record;
    record.pid = pid;
    record.path = path;
    record.status = status;
    record.startedAt = startedAt;
    return record;
}

// An entry as a freeze records it: every process with its start time.
FrozenEntry recordedAtOneStart(std::vector<pid_t> pids, std::int64_t at, std::int64_t memMB) {
    FrozenEntry entry{std::move(pids), at, memMB};
    for (const pid_t pid : entry.pids) entry.started[pid] = FrozenEntry::microsecondsOf(kStarted);
    return entry;
}

SampledApp sampled(const std::string& name, std::vector<pid_t> pids) {
    SampledApp app;
    app.name = name;
    app.pids = std::move(pids);
    return app;
}

struct Call {
    int signal;
    std::vector<pid_t> pids; // ascending
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call) {
    out << call.signal << ":";
    for (const pid_t pid : call.pids) out << " " << pid;
    return out;
}

class SamplerWithRecordingSignaller : public ::testing::Test {
protected:
    std::shared_ptr<Sampler> makeSampler(bool thawOnInit = false) {
        SamplerReaders readers;
        readers.listing = table_;
        readers.clock = [this] { return WallTime{} + (executor_.now() - TimePoint{}); };
        readers.processGroup = [this](pid_t pid) -> std::optional<pid_t> {
            const auto found = groups_.find(pid);
            if (found == groups_.end()) return std::nullopt;
            return found->second;
        };
        SamplerActions actions;
        actions.frozenURL = frozenURL_;
        actions.signaller = [this](const std::vector<pid_t>& pids, int signal) { return record(pids, signal); };
        actions.thawOnInit = thawOnInit;
        return Sampler::create(executor_, executor_, std::move(readers), std::move(actions));
    }

    // SIGSTOP stops, SIGCONT resumes and SIGTERM ends what the table holds
    // (a negative pid stands for its group); a zombie stays one. Pids in
    // `unstoppable_` ignore SIGSTOP, those in `unresumable_` SIGCONT and
    // those in `ignoresTerm_` SIGTERM.
    int record(const std::vector<pid_t>& pids, int signal) {
        if (onSignal_) onSignal_();
        calls_.push_back({signal, std::vector<pid_t>(pids)});
        std::sort(calls_.back().pids.begin(), calls_.back().pids.end());
        int reached = 0;
        for (const pid_t pid : pids) {
            for (const pid_t target : targetsOf(pid)) {
                const std::optional<ProcessRecord> found = table_->record(target);
                if (!found) continue;
                ++reached;
                if (found->status == kZombie) continue;
                if (signal == SIGTERM && !ignoresTerm_.contains(target)) table_->setStatus(target, kZombie);
                if (signal == SIGSTOP && !unstoppable_.contains(target)) table_->setStatus(target, kStopped);
                if (signal == SIGCONT && !unresumable_.contains(target)) table_->setStatus(target, kSleeping);
            }
        }
        return reached;
    }

    std::vector<pid_t> targetsOf(pid_t pid) const {
        if (pid > 0) return {pid};
        std::vector<pid_t> members;
        for (const auto& [member, group] : groups_) {
            if (group == -pid) members.push_back(member);
        }
        return members;
    }

    std::int32_t status(pid_t pid) const { return table_->record(pid)->status; }

    template <class T>
    T run(Task<T> task) {
        auto handle = spawn(executor_, std::move(task));
        EXPECT_TRUE(executor_.runUntil([&] { return handle.isDone(); }));
        return handle.result();
    }

    testing::TempDir folder_;
    std::filesystem::path frozenURL_ = folder_ / "frozen.json";
    ManualExecutor executor_;
    std::shared_ptr<FakeProcessTable> table_ = std::make_shared<FakeProcessTable>();
    std::map<pid_t, pid_t> groups_;
    std::set<pid_t> unstoppable_;
    std::set<pid_t> unresumable_;
    std::set<pid_t> ignoresTerm_;
    std::vector<Call> calls_;
    std::function<void()> onSignal_;
};

TEST_F(SamplerWithRecordingSignaller, AFreezeThatCannotStopEveryProcessUndoesOnlyWhatItStopped) {
    table_->add(process(100, kStuck), 1);
    table_->add(process(101, "/Users/me/bin/worker"), 100);
    table_->add(process(102, "/Users/me/bin/paused", kStopped), 100);
    unstoppable_ = {101};
    saveFrozen({{"Other", {{7}, 1, 2}}}, frozenURL_);
    const std::string before = readWholeFile(frozenURL_);
    const auto sampler = makeSampler();

    EXPECT_EQ(run(sampler->freeze(sampled("Stuck", {}))),
              (FreezeOutcome{false, 0, "could not freeze every part of Stuck; nothing was frozen"}));
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGSTOP, {100, 101, 102}},
                                         {SIGSTOP, {101}},
                                         {SIGSTOP, {101}},
                                         {SIGSTOP, {101}},
                                         {SIGCONT, {100, 101}}}));
    EXPECT_EQ(status(102), kStopped); // stopped by someone else, and left so
    EXPECT_EQ(readWholeFile(frozenURL_), before);
    EXPECT_EQ(run(sampler->frozenNames()), std::vector<std::string>{"Other"});
}

TEST_F(SamplerWithRecordingSignaller, AZombieCountsAsGone) {
    table_->add(process(100, kStuck), 1);
    table_->add(process(101, "/Users/me/bin/ended", kZombie), 100);
    const auto sampler = makeSampler();

    EXPECT_EQ(run(sampler->freeze(sampled("Stuck", {}))), (FreezeOutcome{true, 2, std::nullopt}));
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGSTOP, {100, 101}}}));

    calls_.clear();
    EXPECT_EQ(run(sampler->kill(sampled("Stuck", {}), 5)), (KillOutcome{true, 1, 0, std::nullopt}));
    EXPECT_EQ(executor_.now(), TimePoint{}); // no wait once the app is a zombie
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGCONT, {100}}, {SIGTERM, {100}}}));
}

// The caller's record of an app that no longer runs under its name: a pid
// the sampler saw with another start time now belongs to a new process,
// while one it never saw (an agent session's tree) is taken as given.
TEST_F(SamplerWithRecordingSignaller, AFallbackPidNowHeldByANewProcessIsLeftAlone) {
    const WallTime early = WallTime{} + 1000s;
    table_->add(process(200, "/Users/me/bin/tool", kSleeping, early), 1);
    const auto sampler = makeSampler();
    run(sampler->snapshot());
    table_->add(process(200, "/Users/me/bin/other", kSleeping, early + 5s), 1);
    table_->add(process(300, "/Users/me/bin/agent", kSleeping, early), 1);

    EXPECT_EQ(run(sampler->freeze(sampled("tool", {200, 300}))), (FreezeOutcome{true, 1, std::nullopt}));
    EXPECT_EQ(run(sampler->kill(sampled("tool", {200, 300}), 0)), (KillOutcome{true, 1, 0, std::nullopt}));
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGSTOP, {300}}, {SIGCONT, {300}}, {SIGTERM, {300}}}));

    calls_.clear();
    EXPECT_EQ(run(sampler->freeze(sampled("tool", {200}))), (FreezeOutcome{false, 0, "tool is not running"}));
    EXPECT_TRUE(calls_.empty());
}

// Only a group that one of the resumed processes leads is continued: not
// the groups of their ancestors, nor one a member merely belongs to.
TEST_F(SamplerWithRecordingSignaller, TheThawContinuesOnlyTheGroupsItsOwnProcessesLead) {
    // This program (group 7) was started by 900 (group 900). The app 100
    // leads its group and hangs under a chain of four ancestors; its child
    // 102 joined the group of 50, an ancestor; 30 shares this program's
    // group and 40 its launcher's.
    table_->add(process(::getpid(), "/Users/me/bin/quorvane"), 900);
    table_->add(process(900, "/Users/me/bin/terminal"), 1);
    table_->add(process(100, kStuck, kStopped), 50);
    table_->add(process(101, "/Users/me/bin/worker", kStopped), 100);
    table_->add(process(102, "/Users/me/bin/joiner", kStopped), 100);
    table_->add(process(50, "/Users/me/bin/a"), 40);
    table_->add(process(40, "/Users/me/bin/b"), 30);
    table_->add(process(30, "/Users/me/bin/c"), 20);
    table_->add(process(20, "/Users/me/bin/d"), 1);
    groups_ = {{::getpid(), 7}, {900, 900}, {100, 100}, {101, 100}, {102, 50},
               {50, 50},        {40, 900},  {30, 7},    {20, 20}};
    ASSERT_NE(::getpgrp(), 100);
    saveFrozen({{"Stuck", recordedAtOneStart({100, 101, 102}, 1, 2)}}, frozenURL_);
    const auto sampler = makeSampler();

    EXPECT_EQ(run(sampler->thaw("Stuck", std::nullopt)), (FreezeOutcome{true, 3, std::nullopt}));
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGCONT, {100, 101, 102}}, {SIGCONT, {-100}}}));
    EXPECT_TRUE(run(sampler->frozenNames()).empty());
}

// The app's recorded pids 90 and 101 went, once their processes ended, to a
// job of another program that its user stopped: 90 leads the job's group,
// 101 is its child and 102 the child's. Whether the entry kept start times
// or was written before they were kept (then only its time tells), no way
// out of the freeze resumes the job.
TEST_F(SamplerWithRecordingSignaller, NoWayOutResumesAProcessThatTookARecordedPid) {
    table_->add(process(100, kStuck, kStopped), 1);
    table_->add(process(90, "/usr/bin/jobshell", kStopped, kStarted + 60s), 1);
    table_->add(process(101, "/usr/bin/job", kStopped, kStarted + 61s), 90);
    table_->add(process(102, "/usr/bin/job", kStopped, kStarted + 61s), 101);
    groups_ = {{100, 100}, {90, 90}, {101, 90}, {102, 90}};
    const FrozenEntry withStartTimes = recordedAtOneStart({90, 100, 101}, 1, 2);
    FrozenEntry withoutStartTimes = withStartTimes;
    withoutStartTimes.started.clear();
    withoutStartTimes.at = std::chrono::duration_cast<std::chrono::milliseconds>((kStarted + 30s).time_since_epoch()).count();

    using Way = std::function<void(const std::shared_ptr<Sampler>&)>;
    const std::pair<const char*, Way> ways[] = {
        {"unfreeze", [this](const auto& sampler) { run(sampler->thaw("Stuck", std::nullopt)); }},
        {"Unfreeze All", [this](const auto& sampler) { run(sampler->thawAll(run(sampler->snapshot()).apps)); }},
        {"quit", [this](const auto& sampler) { run(sampler->thawAll(std::nullopt)); }},
        {"the next start", [](const auto&) {}},
    };
    for (const FrozenEntry& entry : {withStartTimes, withoutStartTimes}) {
        for (const auto& [way, takeIt] : ways) {
            SCOPED_TRACE(std::string(way) + (entry.started.empty() ? ", without start times" : ""));
            saveFrozen({{"Stuck", entry}}, frozenURL_);
            table_->setStatus(100, kStopped);
            calls_.clear();
            takeIt(makeSampler(std::string(way) == "the next start"));
            for (const Call& call : calls_) {
                for (const pid_t pid : {90, 101, 102, -90}) EXPECT_EQ(std::ranges::count(call.pids, pid), 0) << call;
            }
            for (const pid_t pid : {90, 101, 102}) EXPECT_EQ(status(pid), kStopped) << pid;
            EXPECT_EQ(status(100), kSleeping);
            EXPECT_TRUE(loadFrozen(frozenURL_).empty());
        }
    }
}

// An app that started another, frozen on its own, ends it when it is
// killed: the other's pids leave every entry, and an entry left with none
// goes.
TEST_F(SamplerWithRecordingSignaller, AKillStrikesTheFrozenProcessesItEndedFromEveryEntry) {
    table_->add(process(100, kStuck), 1);
    table_->add(process(101, "/Applications/Guest.app/Contents/MacOS/Guest", kStopped), 100);
    table_->add(process(300, "/Applications/Other.app/Contents/MacOS/Other", kStopped), 1);
    saveFrozen({{"Guest", recordedAtOneStart({101}, 1, 1)}, {"Both", recordedAtOneStart({101, 300}, 2, 2)}}, frozenURL_);
    const auto sampler = makeSampler();

    EXPECT_EQ(run(sampler->kill(sampled("Stuck", {}), 0)), (KillOutcome{true, 1, 1, std::nullopt}));
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGCONT, {101}}, {SIGTERM, {100}}, {SIGKILL, {101}}}));
    EXPECT_EQ(run(sampler->frozenNames()), std::vector<std::string>{"Both"});
    EXPECT_EQ(loadFrozen(frozenURL_), (FrozenApps{{"Both", recordedAtOneStart({300}, 2, 2)}}));
}

TEST_F(SamplerWithRecordingSignaller, ThawOutcomes) {
    table_->add(process(100, kStuck, kStopped), 1);
    table_->add(process(101, "/Users/me/bin/worker", kStopped), 100);
    table_->add(process(200, "/Users/me/bin/held", kStopped), 1);
    unresumable_ = {200};
    saveFrozen({{"Stuck", recordedAtOneStart({100, 101}, 5, 7)}, {"Shared", recordedAtOneStart({101}, 1, 1)},
                {"Ended", recordedAtOneStart({400}, 1, 1)}, {"Held", recordedAtOneStart({200}, 1, 1)}},
               frozenURL_);
    const auto sampler = makeSampler();

    EXPECT_EQ(run(sampler->thaw(std::vector<pid_t>{0, 1}, "agent")), (FreezeOutcome{false, 0, "agent is not running"}));
    // An agent's tree: its pids leave every entry; an entry left empty goes.
    EXPECT_EQ(run(sampler->thaw(std::vector<pid_t>{0, 101}, "agent")), (FreezeOutcome{true, 1, std::nullopt}));
    EXPECT_EQ(status(101), kSleeping);
    EXPECT_EQ(status(100), kStopped);
    // Everything it recorded has exited: the entry goes, nothing was reached.
    EXPECT_EQ(run(sampler->thaw("Ended", std::nullopt)), (FreezeOutcome{false, 0, std::nullopt}));
    // Nothing recorded or running under the name.
    EXPECT_EQ(run(sampler->thaw("Nowhere", std::nullopt)), (FreezeOutcome{true, 0, std::nullopt}));
    // A process that stays stopped keeps the entry.
    EXPECT_EQ(run(sampler->thaw("Held", std::nullopt)),
              (FreezeOutcome{false, 1, "1 process(es) in Held are still stopped"}));
    EXPECT_EQ(loadFrozen(frozenURL_), (FrozenApps{{"Stuck", recordedAtOneStart({100}, 5, 7)}, {"Held", recordedAtOneStart({200}, 1, 1)}}));
}

TEST_F(SamplerWithRecordingSignaller, ThawAllTakesRecordedAppsAndLiveOnesThatAreStopped) {
    table_->add(process(100, kStuck, kStopped), 1);
    table_->add(process(300, "/Users/me/bin/half", kStopped), 1);
    table_->add(process(301, "/Users/me/bin/half"), 1);
    table_->add(process(400, "/Users/me/bin/running"), 1);
    saveFrozen({{"Stuck", recordedAtOneStart({100}, 1, 1)}}, frozenURL_);
    const auto sampler = makeSampler();
    SampledApp half = sampled("half", {300, 301});
    half.partial = true;

    EXPECT_EQ(run(sampler->thawAll(std::vector<SampledApp>{half, sampled("running", {400})})), 2);
    EXPECT_EQ(status(100), kSleeping);
    EXPECT_EQ(status(300), kSleeping);
    const auto reachedRunning = [](const Call& call) { return call.pids == std::vector<pid_t>{400}; };
    EXPECT_EQ(std::count_if(calls_.begin(), calls_.end(), reachedRunning), 0);
    EXPECT_TRUE(loadFrozen(frozenURL_).empty());
}

TEST_F(SamplerWithRecordingSignaller, AKillGivesWayWhileItWaitsOutTheGrace) {
    table_->add(process(100, kStuck), 1);
    ignoresTerm_ = {100};
    const auto sampler = makeSampler();
    const auto kill = spawn(executor_, sampler->kill(sampled("Stuck", {}), 1));
    executor_.runUntilIdle();

    EXPECT_EQ(run(sampler->snapshot()).apps.size(), 1U);
    EXPECT_FALSE(kill.isDone());
    executor_.advance(900ms);
    EXPECT_FALSE(kill.isDone());
    executor_.advance(100ms);
    ASSERT_TRUE(kill.isDone());
    EXPECT_EQ(kill.result(), (KillOutcome{true, 0, 1, std::nullopt}));
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGTERM, {100}}, {SIGKILL, {100}}}));
}

// Whoever drops the last reference, an operation that has not run yet and a
// kill waiting out its grace end without sending anything more.
TEST_F(SamplerWithRecordingSignaller, ADroppedSamplerActsNoMore) {
    table_->add(process(100, kStuck), 1);
    ignoresTerm_ = {100};
    auto sampler = makeSampler();
    const auto kill = spawn(executor_, sampler->kill(sampled("Stuck", {}), 1));
    executor_.runUntilIdle();
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGTERM, {100}}}));
    const auto freeze = spawn(executor_, sampler->freeze(sampled("Stuck", {})));

    sampler.reset();
    executor_.advance(2s);
    ASSERT_TRUE(kill.isDone());
    ASSERT_TRUE(freeze.isDone());
    EXPECT_EQ(kill.result(), KillOutcome{});
    EXPECT_EQ(freeze.result(), FreezeOutcome{});
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGTERM, {100}}}));
    EXPECT_FALSE(std::filesystem::exists(frozenURL_));
}

TEST_F(SamplerWithRecordingSignaller, AnOperationRunningWhenTheOwnerLetsGoFinishes) {
    table_->add(process(100, kStuck), 1);
    auto sampler = makeSampler();
    const auto freeze = spawn(executor_, sampler->freeze(sampled("Stuck", {})));
    onSignal_ = [&sampler] { sampler.reset(); };

    ASSERT_TRUE(executor_.runUntil([&] { return freeze.isDone(); }));
    EXPECT_EQ(freeze.result(), (FreezeOutcome{true, 1, std::nullopt}));
    EXPECT_EQ(loadFrozen(frozenURL_), (FrozenApps{{"Stuck", recordedAtOneStart({100}, 0, 0)}}));
}

TEST(SamplerSignal, SignalsEachRealPidOnceAndSkipsTheSpecialOnes) {
    testing::ChildGroup child({"/bin/sleep", "30"});
    EXPECT_EQ(Sampler::signal({child.pid(), child.pid(), 1, 0, -1}, 0), 1);
    EXPECT_EQ(Sampler::signal({testing::pidOfEndedProcess()}, 0), 0);
}

} // namespace
} // namespace qvn
