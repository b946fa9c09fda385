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

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::FakeProcessTable;
using WallTime = std::chrono::system_clock::time_point;

constexpr std::int32_t kSleeping = 3;
constexpr std::int32_t kStopped = 4;
constexpr std::int32_t kZombie = 5;

const std::string kStuck = "/Applications/Stuck.app/Contents/MacOS/Stuck";

ProcessRecord process(pid_t pid, const std::string& path, std::int32_t status = kSleeping,
                      std::optional<WallTime> startedAt = std::nullopt) {
    ProcessRecord record;
    record.pid = pid;
    record.path = path;
    record.status = status;
    record.startedAt = startedAt;
    return record;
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
    std::shared_ptr<Sampler> makeSampler() {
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

TEST_F(SamplerWithRecordingSignaller, TheThawResumesTheGroupsAroundTheTreeButNeverThoseOfThisProgram) {
    // This program (group 7) was started by 900 (group 900). The app 100
    // hangs under a chain of four ancestors; 30 shares this program's group
    // and 40 its launcher's.
    table_->add(process(::getpid(), "/Users/me/bin/quorvane"), 900);
    table_->add(process(900, "/Users/me/bin/terminal"), 1);
    table_->add(process(100, kStuck, kStopped), 50);
    table_->add(process(101, "/Users/me/bin/worker", kStopped), 100);
    table_->add(process(50, "/Users/me/bin/a"), 40);
    table_->add(process(40, "/Users/me/bin/b"), 30);
    table_->add(process(30, "/Users/me/bin/c"), 20);
    table_->add(process(20, "/Users/me/bin/d"), 1);
    groups_ = {{::getpid(), 7}, {900, 900}, {100, 100}, {101, 100}, {50, 50}, {40, 900}, {30, 7}, {20, 20}};
    ASSERT_NE(::getpgrp(), 100);
    ASSERT_NE(::getpgrp(), 50);
    saveFrozen({{"Stuck", {{100, 101}, 1, 2}}}, frozenURL_);
    const auto sampler = makeSampler();

    EXPECT_EQ(run(sampler->thaw("Stuck", std::nullopt)), (FreezeOutcome{true, 2, std::nullopt}));
    EXPECT_EQ(calls_, (std::vector<Call>{{SIGCONT, {100, 101}}, {SIGCONT, {-100, -50}}}));
    EXPECT_TRUE(run(sampler->frozenNames()).empty());
}

TEST_F(SamplerWithRecordingSignaller, ThawOutcomes) {
    table_->add(process(100, kStuck, kStopped), 1);
    table_->add(process(101, "/Users/me/bin/worker", kStopped), 100);
    table_->add(process(200, "/Users/me/bin/held", kStopped), 1);
    unresumable_ = {200};
    saveFrozen({{"Stuck", {{100, 101}, 5, 7}}, {"Shared", {{101}, 1, 1}}, {"Ended", {{400}, 1, 1}},
                {"Held", {{200}, 1, 1}}},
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
    EXPECT_EQ(loadFrozen(frozenURL_), (FrozenApps{{"Stuck", {{100}, 5, 7}}, {"Held", {{200}, 1, 1}}}));
}

TEST_F(SamplerWithRecordingSignaller, ThawAllTakesRecordedAppsAndLiveOnesThatAreStopped) {
    table_->add(process(100, kStuck, kStopped), 1);
    table_->add(process(300, "/Users/me/bin/half", kStopped), 1);
    table_->add(process(301, "/Users/me/bin/half"), 1);
    table_->add(process(400, "/Users/me/bin/running"), 1);
    saveFrozen({{"Stuck", {{100}, 1, 1}}}, frozenURL_);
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
    EXPECT_EQ(loadFrozen(frozenURL_), (FrozenApps{{"Stuck", {{100}, 0, 0}}}));
}

TEST(SamplerSignal, SignalsEachRealPidOnceAndSkipsTheSpecialOnes) {
    testing::ChildGroup child({"/bin/sleep", "30"});
    EXPECT_EQ(Sampler::signal({child.pid(), child.pid(), 1, 0, -1}, 0), 1);
    EXPECT_EQ(Sampler::signal({testing::pidOfEndedProcess()}, 0), 0);
}

} // namespace
} // namespace qvn
