/*
 * Puts one thermal guard through its steps with a scripted sampler, a scripted thermal level and a
 * recording notifier, while the tests move the executor's clock themselves. The fixture's guard
 * reads all its inputs through shared pointers and callbacks, so a test changes a member between
 * steps and the next step sees it. What a step did is read back from the policy runner's runs, the
 * store's pinned pids and the posted notices. Some tests run a step directly to its end; others
 * call start() and let change reports and the timer begin the steps.
 */
#include "QVNCore/KeepAwake/ThermalGuard.hpp"

#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Workload/RulesStoreFixture.hpp"
#include "support/SessionStoreFixture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

using testing::PolicyRun;

// Builds an app that is neither frozen nor partial unless the test sets those flags afterwards.
// The cpu value is in percent of one core, and leaving out bundleId gives an app without any.
SampledApp sampledApp(std::string name, double cpu, std::vector<pid_t> pids,
                      std::optional<std::string> bundleId = std::nullopt) {
    SampledApp app;
    app.name = std::move(name);
    app.bundleId = std::move(bundleId);
    app.kind = "app";
    app.cpu = cpu;
    app.pids = std::move(pids);
    return app;
}

// Answers every sample with `apps`; with `slow`, waits a second on the
// executor's clock first.
class ScriptedSampler final : public SampleProviding {
public:
    explicit ScriptedSampler(Executor& executor) : executor_(executor) {}
    Task<SampleSnapshot> snapshot() override {
        // Counted before the wait, so a test can tell that a sample has begun while the step is
        // still held up in it.
        ++calls;
        // With slow set, the step stays suspended here until the test advances the clock by a
        // second. That gap is where tests send a change report or destroy the guard.
        if (slow) co_await sleepFor(executor_, std::chrono::seconds(1));
        SampleSnapshot sample;
        // Copied after the wait and kept in the member, so later samples answer with the same apps
        // until a test replaces them.
        sample.apps = apps;
        co_return sample;
    }
    std::vector<SampledApp> apps;
    bool slow = false;
    int calls = 0;

private:
    Executor& executor_;
};

// A thermal level the test sets, and change reports it sends.
class ScriptedThermal final : public ThermalStateProviding {
public:
    ThermalLevel current() const override {
        // Tests use this count to tell whether a step ran, since a step reads the level. It is
        // mutable because current() is const.
        ++reads;
        return level;
    }
    std::unique_ptr<ThermalObservation> observeChanges(Executor& executor, std::function<void()> onChange) override {
        // The returned object is the registration itself: its address is the key in handlers, and
        // destroying it removes the handler.
        auto observation = std::make_unique<Observation>(*this);
        handlers[observation.get()] = {&executor, std::move(onChange)};
        return observation;
    }
    // The level is set before the handlers are posted, so a step begun by the report reads the new
    // one. Tests run the executor afterwards to have the report delivered.
    void change(ThermalLevel next) {
        level = next;
        for (const auto& [observation, handler] : handlers) handler.first->post(handler.second);
    }
    std::size_t observers() const { return handlers.size(); }

    ThermalLevel level = ThermalLevel::nominal;
    mutable int reads = 0;

private:
    struct Observation final : ThermalObservation {
        explicit Observation(ScriptedThermal& owner) : owner(owner) {}
        // Erases by its own address, so the ScriptedThermal must outlive each observation it gave
        // out.
        ~Observation() override { owner.handlers.erase(this); }
        ScriptedThermal& owner;
    };
    std::map<const ThermalObservation*, std::pair<Executor*, std::function<void()>>> handlers;
};

using Notice = std::pair<std::string, std::string>;

class ThermalGuardTest : public testing::RulesStoreFixture {
protected:
    // Builds the guard on first use, so a test can prepare the store and the inputs first. The
    // callbacks capture the fixture and read enabled and front when called, so later changes to
    // them still count.
    ThermalGuard& guard() {
        if (!guard_) {
            guard_ = std::make_unique<ThermalGuard>(
                executor, ThermalGuard::Dependencies{
                              store(), sampler, thermal, notifier, [this] { return enabled; },
                              [this] { return front; },
                              [this](const std::string& bundleId) { return store().hasRule(bundleId); },
                              [this] { return executor.now(); }});
        }
        return *guard_;
    }
    void dropGuard() { guard_.reset(); }

    // Drives a single step without start(), so neither the timer nor a change report takes part.
    void runStep() { finish(guard().step()); }

    // Five background apps at 50, 40, 30, 20 and 10 % of one core.
    void fiveBusyApps() {
        // Deliberately not in order of load, so the ranking has to come from the guard. Thirty has
        // two pids, which is why slowing three apps makes four runs.
        sampler->apps = {sampledApp("Ten", 10, {150}), sampledApp("Thirty", 30, {130, 131}),
                         sampledApp("Fifty", 50, {150 + 1}), sampledApp("Twenty", 20, {120}),
                         sampledApp("Forty", 40, {140})};
    }

    std::vector<PolicyRun> runsAt(RuleMode mode) const {
        std::vector<PolicyRun> matching;
        for (const auto& run : runner->runs) {
            if (run.mode == mode) matching.push_back(run);
        }
        return matching;
    }

    std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>(executor);
    std::shared_ptr<ScriptedThermal> thermal = std::make_shared<ScriptedThermal>();
    std::shared_ptr<testing::RecordingNotifier> notifier = std::make_shared<testing::RecordingNotifier>();
    bool enabled = true;
    std::optional<std::string> front;

private:
    // Declared last so that it is destroyed first, while the members its callbacks read still
    // exist.
    std::unique_ptr<ThermalGuard> guard_;
};

TEST_F(ThermalGuardTest, AtSeriousTheThreeBusiestGoToEcoAndAreNamed) {
    thermal->level = ThermalLevel::serious;
    fiveBusyApps();
    runStep();

    EXPECT_EQ(guard().level(), ThermalLevel::serious);
    // The runs come in pid order, 130, 131, 140, 151, although the notice below names the apps by
    // load: Fifty (151), Forty (140), Thirty (130 and 131).
    EXPECT_EQ(runner->runs, (std::vector<PolicyRun>{{RuleMode::eco, 130}, {RuleMode::eco, 131},
                                                    {RuleMode::eco, 140}, {RuleMode::eco, 151}}));
    EXPECT_EQ(store().pinned(), (std::set<pid_t>{130, 131, 140, 151}));
    ASSERT_EQ(notifier->posted.size(), 1u);
    EXPECT_EQ(notifier->posted[0],
              (Notice{"🌡️ Thermal guard active",
                      "Slowed Fifty, Forty, Thirty to keep the Mac cool. They return to normal when it cools."}));
}

TEST_F(ThermalGuardTest, DisabledOnlyPromotesEvenAtCritical) {
    // These pids are demoted through the store, not by a step, so the test shows that a disabled
    // guard gives back demotions it did not make itself.
    finish(store().applyPids({201, 202}, RuleMode::eco, true));
    runner->runs.clear();
    thermal->level = ThermalLevel::critical;
    fiveBusyApps();
    enabled = false;
    runStep();

    EXPECT_EQ(sampler->calls, 0);
    EXPECT_TRUE(notifier->posted.empty());
    EXPECT_EQ(runner->runs, (std::vector<PolicyRun>{{RuleMode::full, 201}, {RuleMode::full, 202}}));
    EXPECT_TRUE(store().pinned().empty());
}

TEST_F(ThermalGuardTest, CoolingToFairGivesEveryDemotionBack) {
    thermal->level = ThermalLevel::serious;
    fiveBusyApps();
    runStep();
    runner->runs.clear();

    thermal->level = ThermalLevel::fair;
    runStep();
    // Still the one sample of the first step: at fair the guard promotes without looking at the
    // apps.
    EXPECT_EQ(sampler->calls, 1);
    EXPECT_EQ(runsAt(RuleMode::full).size(), 4u);
    EXPECT_TRUE(runsAt(RuleMode::eco).empty());
    EXPECT_TRUE(store().pinned().empty());
}

TEST_F(ThermalGuardTest, NoCandidatesLeavesEarlierDemotionsPinned) {
    thermal->level = ThermalLevel::serious;
    fiveBusyApps();
    runStep();
    runner->runs.clear();

    // At 1 % the app is too quiet to be a candidate. The level is still serious, so the four pids
    // slowed before stay slowed even though their apps are missing from this sample.
    sampler->apps = {sampledApp("Quiet", 1, {300})};
    runStep();
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_EQ(store().pinned().size(), 4u);
}

TEST_F(ThermalGuardTest, CandidateRules) {
    SampledApp frozen = sampledApp("Frozen", 90, {1});
    frozen.frozen = true;
    SampledApp partial = sampledApp("Partial", 15, {2});
    partial.partial = true;
    // Front, Frozen, Ruled and Finder are passed over despite their high load, Below misses the
    // threshold of 8 by a hundredth, and a NaN load does not qualify either. That leaves 15, 9, 9
    // and 8: being partial is no bar, and exactly 8 is enough.
    const std::vector<SampledApp> apps = {
        sampledApp("Front", 80, {3}, "org.example.front"),
        frozen,
        sampledApp("Ruled", 70, {4}, "org.example.ruled"),
        sampledApp("Finder", 60, {5}, "com.example.finder"),
        sampledApp("NoBundle", 9, {6}),
        sampledApp("Exactly", 8.0, {7}),
        sampledApp("Below", 7.99, {8}),
        sampledApp("NotANumber", std::numeric_limits<double>::quiet_NaN(), {9}),
        partial,
        sampledApp("Tie", 9, {10}),
    };
    const auto hasRule = [](const std::string& bundleId) { return bundleId == "org.example.ruled"; };
    std::vector<std::string> names;
    // The limit of 10 exceeds the four that qualify, so the whole ranking shows.
    for (const auto& app : ThermalGuard::candidates(apps, "org.example.front", hasRule, 10)) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Partial", "NoBundle", "Tie", "Exactly"}))
        << "busiest first, ties in sample order";

    EXPECT_EQ(ThermalGuard::candidates(apps, "org.example.front", hasRule, 2).size(), 2u);
    EXPECT_TRUE(ThermalGuard::candidates(apps, "org.example.front", hasRule, 0).empty());
    EXPECT_EQ(ThermalGuard::candidates({apps[0]}, std::nullopt, hasRule, 3).size(), 1u)
        << "without a front app nothing is passed over as in front";
}

TEST_F(ThermalGuardTest, NoticesAreFiveMinutesApart) {
    thermal->level = ThermalLevel::serious;
    fiveBusyApps();
    // Pairs of seconds since the start and notices posted by then. The step at 299 s posts
    // nothing, yet the one at 300 s does, so the interval runs from the last notice and not from
    // the last step.
    const std::pair<int, std::size_t> noticesAfterStepAt[] = {{0, 1}, {100, 1}, {299, 1}, {300, 2}};
    int elapsed = 0;
    for (const auto& [seconds, notices] : noticesAfterStepAt) {
        executor.advance(std::chrono::seconds(seconds - elapsed));
        elapsed = seconds;
        runStep();
        EXPECT_EQ(notifier->posted.size(), notices) << "step at " << seconds << " s";
    }
    EXPECT_EQ(guard().lastNotify(), executor.now());
}

TEST_F(ThermalGuardTest, ANoticeThatCannotBeShownEndsTheStepAsUsual) {
    thermal->level = ThermalLevel::serious;
    fiveBusyApps();
    notifier->failing = true;
    runStep();
    // The notifier records the attempt even though it fails.
    EXPECT_EQ(notifier->posted.size(), 1u);
    EXPECT_EQ(store().pinned().size(), 4u);

    thermal->level = ThermalLevel::nominal;
    // Had the failure left the first step marked as running, this one would be refused and the
    // pids would stay pinned.
    runStep();
    EXPECT_TRUE(store().pinned().empty()) << "the failed notice left no step running";
}

TEST_F(ThermalGuardTest, NothingSlowedMeansNoNotice) {
    thermal->level = ThermalLevel::serious;
    fiveBusyApps();
    runner->failing = {130, 131, 140, 151};
    runStep();
    EXPECT_EQ(runsAt(RuleMode::eco).size(), 4u) << "every run was tried";
    EXPECT_TRUE(notifier->posted.empty());
    EXPECT_EQ(guard().lastNotify(), std::nullopt);

    // Now only 151 can be demoted. The clock has not moved, so a notice here also shows that the
    // earlier step, which slowed nothing, did not start the five-minute interval.
    runner->failing = {130, 131, 140};
    runStep();
    ASSERT_EQ(notifier->posted.size(), 1u);
    EXPECT_EQ(notifier->posted[0].second,
              "Slowed Fifty to keep the Mac cool. They return to normal when it cools.")
        << "only the app that went to eco is named";
}

TEST_F(ThermalGuardTest, AChangeDuringAStepStartsNoSecondOne) {
    thermal->level = ThermalLevel::serious;
    fiveBusyApps();
    sampler->slow = true;
    guard().start();
    auto first = spawn(executor, guard().step());
    // Runs the step up to the sampler's sleep; the clock stands still, so it stays there.
    executor.runUntilIdle();
    EXPECT_EQ(sampler->calls, 1);

    thermal->change(ThermalLevel::critical);
    executor.runUntilIdle();
    EXPECT_EQ(sampler->calls, 1);
    // Taken after the refused report, so the comparison below also shows that the first step
    // finishes without reading the level again.
    const int readsDuringStep = thermal->reads;

    executor.advance(std::chrono::seconds(1));
    EXPECT_TRUE(first.isDone());
    EXPECT_EQ(thermal->reads, readsDuringStep) << "a refused step reads nothing";
    EXPECT_EQ(notifier->posted.size(), 1u);

    thermal->change(ThermalLevel::critical);
    executor.runUntilIdle();
    executor.advance(std::chrono::seconds(1));
    EXPECT_EQ(sampler->calls, 2) << "the next report steps again";
}

TEST_F(ThermalGuardTest, StartRegistersOnceAndStopEndsBothSources) {
    // Stopping a guard that was never started must not keep it from starting afterwards.
    guard().stop();
    guard().start();
    guard().start();
    EXPECT_EQ(thermal->observers(), 1u);
    // A baseline, so that a read made by start() itself would not be counted as a step.
    const int readsAtStart = thermal->reads;
    executor.runUntilIdle();
    EXPECT_EQ(thermal->reads, readsAtStart) << "no step runs during start";

    executor.advance(std::chrono::seconds(30));
    EXPECT_EQ(thermal->reads, readsAtStart + 1) << "one timer";
    thermal->change(ThermalLevel::fair);
    executor.runUntilIdle();
    EXPECT_EQ(thermal->reads, readsAtStart + 2);

    guard().stop();
    EXPECT_EQ(thermal->observers(), 0u);
    // Twice the wait that brought a timer step above, so a timer left running would show up as
    // another read.
    executor.advance(std::chrono::seconds(60));
    EXPECT_EQ(thermal->reads, readsAtStart + 2);

    guard().start();
    EXPECT_EQ(thermal->observers(), 1u);
}

TEST_F(ThermalGuardTest, AGuardThatGoesMidStepActsNoFurther) {
    thermal->level = ThermalLevel::serious;
    fiveBusyApps();
    sampler->slow = true;
    guard().start();
    auto step = spawn(executor, guard().step());
    executor.runUntilIdle();
    // The step is asleep in the sampler, which the fixture keeps alive. When it wakes it must
    // notice that its guard is gone and end without demoting or notifying.
    dropGuard();
    EXPECT_EQ(thermal->observers(), 0u);
    executor.advance(std::chrono::seconds(60));
    EXPECT_TRUE(step.isDone());
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_TRUE(notifier->posted.empty());
}

} // namespace
} // namespace qvn
