// Nuclear over the whole application state in a private platform root:
// real apps the test starts (two regular, one of which ignores SIGTERM, an
// accessory app and a frozen one), an eco rule, a session held through the
// real helper, and the root's sudo, osascript and shutdown stand-ins. The
// workspace lists only the apps inside the test's root and home, so the
// stand-in's records can show that nothing else was asked to quit.

#include "AppStateFixture.hpp"

#include "QVNCore/Support/Log.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PolicyRun;

constexpr const char* kRestoring = "Restoring sleep, unfreezing apps, and quitting everything…";
constexpr const char* kRuleFile = "etc/sudoers.d/quorvane-app-shutdown";

// Counts the Backpack samples; a tick samples first.
class CountingFreezer final : public AppFreezing {
public:
    Task<SampleSnapshot> snapshot() override {
        ++samples;
        co_return SampleSnapshot{};
    }
    Task<std::vector<std::string>> frozenNames() override { co_return std::vector<std::string>{}; }
    Task<FreezeOutcome> freeze(SampledApp) override { co_return FreezeOutcome{}; }
    Task<FreezeOutcome> thaw(std::string, std::optional<std::vector<SampledApp>>) override {
        co_return FreezeOutcome{};
    }
    int samples = 0;
};

// The windowless overlay, telling when all its ice closes at once.
class RecordingOverlay final : public FrostOverlay {
public:
    RecordingOverlay(Hooks hooks, std::function<void()> closing)
        : ice_(std::move(hooks)), closing_(std::move(closing)) {}
    void show(const SampledApp& app) override { ice_.show(app); }
    void melt(const std::string& name, bool animated) override { ice_.melt(name, animated); }
    void prune(const std::set<std::string>& keeping) override { ice_.prune(keeping); }
    void reapplySettings() override { ice_.reapplySettings(); }
    void tearDown() override { ice_.tearDown(); }
    void closeAll() override {
        closing_();
        ice_.closeAll();
    }
    std::vector<std::string> groupNames() const override { return ice_.groupNames(); }

private:
    WindowlessFrostOverlay ice_;
    std::function<void()> closing_;
};

class NuclearTest : public testing::AppStateFixture {
protected:
    void SetUp() override {
        AppStateFixture::SetUp();
        writeConfig({{"backpack", {{"enabled", true}}}});
        quick_ = app("Quick", "");
        stubborn_ = app("Stubborn", "");
        menu_ = app("Menu", testing::plistTrue("LSUIElement"));
        frozen_ = app("Frozen", "");
    }
    void TearDown() override {
        state_.reset();
        AppStateFixture::TearDown();
    }

    struct App {
        std::unique_ptr<testing::FakeAppBundle> bundle;
        std::string name;
        std::string bundleId;
        std::unique_ptr<testing::ChildGroup> process;
        pid_t pid() const { return process->pid(); }
    };
    // Names of their own: the sampler finds an app's processes by name, and
    // other tests run apps of their own beside these.
    App app(const std::string& name, const std::string& entries) {
        App made;
        const std::string suffix = testing::uniqueSuffix();
        made.name = name + "-" + suffix;
        made.bundleId = "com.example." + name + "-" + suffix;
        made.bundle = std::make_unique<testing::FakeAppBundle>(
            root() / "Applications", made.name, testing::plistText("CFBundleIdentifier", made.bundleId) + entries);
        return made;
    }

    // The state with the apps running, the frozen one frozen under ice, the
    // accessory app under an eco rule and a forever session held.
    AppState& make() {
        quick_.process = quick_.bundle->launch();
        stubborn_.process = stubborn_.bundle->launchIgnoringSigterm();
        menu_.process = menu_.bundle->launch();
        frozen_.process = frozen_.bundle->launch();
        AppEnvironment environment = this->environment();
        environment.backpackFreezer = freezer;
        environment.frostFactory = [this](FrostOverlay::Hooks hooks) {
            return std::make_unique<RecordingOverlay>(std::move(hooks), [this] {
                // On a loaded machine a thaw can take a moment to show in /proc.
                const bool thawed = testing::waitUntil(
                    [this] { return testing::processState(frozen_.pid()) != 'T'; }, std::chrono::milliseconds(500));
                events.push_back(thawed ? "ice" : "ice before thaw");
            });
        };
        state_ = AppState::make(std::move(environment));
        AppState& made = *state_;
        subscriptions_.push_back(made.context().banner().subscribe([this](const std::optional<Banner>& banner) {
            if (banner) events.push_back(banner->text);
        }));
        // When the session ends: how many taskpolicy runs came before.
        subscriptions_.push_back(made.session().snapshot().subscribe([this](const SessionSnapshot& snapshot) {
            if (sessionActive_ && !snapshot.isActive()) {
                events.push_back("session " + std::to_string(taskpolicy->runs.size()));
            }
            sessionActive_ = snapshot.isActive();
        }));

        startHelper();
        finish(made.session().startForever());
        SampledApp target;
        target.name = frozen_.name;
        target.bundleId = frozen_.bundleId;
        target.kind = "app";
        target.pids = {frozen_.pid()};
        finish(made.workload().freeze(target));
        appListing->apps = {RunningApp{menu_.bundleId, menu_.name, menu_.pid(), menu_.bundle->path().string()}};
        finish(made.workload().rules().set(menu_.bundleId, menu_.name, RuleMode::eco, std::nullopt));
        made.refresh();
        made.startTimers();
        made.backpack().startBackpackTimer();
        finishAll();
        // A stop shows in /proc once the stopped process has run to take it.
        EXPECT_TRUE(testing::waitUntil([this] { return testing::processState(frozen_.pid()) == 'T'; },
                                       std::chrono::seconds(10)));
        EXPECT_EQ(made.workload().frost().groupNames(), std::vector<std::string>{frozen_.name});
        EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
        events.clear();
        return made;
    }
    AppState& state() { return *state_; }

    void installRule() {
        writeRootFile(kRuleFile, HelperInstaller::shutdownRule(loginName()));
        finish(state().session().checkShutdownRule());
        ASSERT_TRUE(state().session().nuclearReady().value());
    }

    // Runs until the apps have been asked to quit (or the run ended).
    SpawnHandle<void> startNuclear(NuclearMode mode) {
        auto handle = spawn(executor, state().nuclear().runNuclear(mode));
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone() || !requests("terminate").empty(); }, 20s));
        finishAll();
        return handle;
    }
    // Moves virtual time on in polls; the run's end waits for real on the
    // shutdown command.
    void advance(Duration by) {
        for (Duration done{}; done < by; done += Nuclear::kQuitPoll) {
            executor.advance(Nuclear::kQuitPoll);
            finishAll();
        }
    }
    void finishRun(const SpawnHandle<void>& handle) {
        advance(Nuclear::kCommandPause);
        ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }, 20s));
    }

    // The workspace stand-in's records of one action, as the pids asked.
    std::vector<pid_t> requests(const std::string& action) const {
        std::vector<pid_t> pids;
        const auto text = readRootFile("var/workspace.json");
        if (!text) return pids;
        for (const auto& request : nlohmann::json::parse(*text).value("requests", nlohmann::json::array())) {
            if (request["action"] == action) pids.push_back(request["pid"].get<pid_t>());
        }
        return pids;
    }
    nlohmann::json shutdownRequests() const {
        const auto text = readRootFile("var/shutdown.json");
        return text ? nlohmann::json::parse(*text).value("requests", nlohmann::json::array()) : nlohmann::json::array();
    }
    std::string bannerText() const {
        const auto& banner = state_->context().banner().value();
        return banner ? banner->text : "";
    }

    std::shared_ptr<CountingFreezer> freezer = std::make_shared<CountingFreezer>();
    std::vector<std::string> events;
    App quick_, stubborn_, menu_, frozen_;

private:
    std::shared_ptr<AppState> state_;
    std::vector<Subscription> subscriptions_;
    bool sessionActive_ = false;
};

TEST_F(NuclearTest, ACancelledApprovalShowsWhyAndChangesNothing) {
    writeRootFile("var/osascript.json", R"({"approve": false})");
    make();
    const std::size_t runs = taskpolicy->runs.size();
    const auto handle = startNuclear(NuclearMode::shutdown);
    ASSERT_TRUE(handle.isDone());

    ASSERT_TRUE(state().context().banner().value());
    EXPECT_EQ(state().context().banner().value()->tone, Tone::error);
    EXPECT_FALSE(bannerText().empty());
    EXPECT_EQ(events, std::vector<std::string>{bannerText()});
    EXPECT_EQ(testing::processState(frozen_.pid()), 'T');
    EXPECT_EQ(state().workload().frost().groupNames(), std::vector<std::string>{frozen_.name});
    EXPECT_EQ(taskpolicy->runs.size(), runs);
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
    EXPECT_TRUE(state().session().snapshot().value().isActive());
    EXPECT_TRUE(requests("terminate").empty());
    EXPECT_FALSE(readRootFile(kRuleFile));
    EXPECT_FALSE(state().context().busy().contains(Nuclear::kBusyKey));
    EXPECT_TRUE(state().context().shuttingDown().isOpen());
}

TEST_F(NuclearTest, AnApprovedRuleIsInstalledAndTheRunGoesOn) {
    writeRootFile("var/osascript.json", R"({"approve": true})");
    make();
    const auto handle = startNuclear(NuclearMode::shutdown);
    EXPECT_TRUE(readRootFile(kRuleFile));
    EXPECT_TRUE(state().session().nuclearReady().value());
    EXPECT_EQ(savedConfig()["nuclearSudoInstalled"], true);
    advance(Nuclear::kQuitLimit);
    finishRun(handle);
    EXPECT_EQ(shutdownRequests(), nlohmann::json::parse(R"([{"action": "halt", "when": "now"}])"));
}

// The accessory app is neither asked nor forced; the stubborn app is forced
// once five seconds have passed, and the command runs 500 ms later.
TEST_F(NuclearTest, WithTheRuleEverythingIsGivenBackInOrderThenTheMacHalts) {
    make();
    installRule();
    events.clear();
    const std::size_t runs = taskpolicy->runs.size();
    const auto handle = startNuclear(NuclearMode::shutdown);

    // The eco rule's restore is the one taskpolicy run before the session ends.
    EXPECT_EQ(events, (std::vector<std::string>{kRestoring, "ice", "session " + std::to_string(runs + 1)}));
    EXPECT_EQ(taskpolicy->runs.back(), (PolicyRun{RuleMode::full, menu_.pid()}));
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_TRUE(state().workload().frost().groupNames().empty());
    std::vector<pid_t> asked = requests("terminate");
    std::ranges::sort(asked);
    std::vector<pid_t> regular{quick_.pid(), stubborn_.pid(), frozen_.pid()};
    std::ranges::sort(regular);
    EXPECT_EQ(asked, regular);
    EXPECT_TRUE(testing::waitUntilGone(quick_.pid(), 10s));
    EXPECT_TRUE(testing::waitUntilGone(frozen_.pid(), 10s));

    advance(Nuclear::kQuitLimit - Nuclear::kQuitPoll);
    EXPECT_TRUE(requests("forceTerminate").empty());
    advance(Nuclear::kQuitPoll);
    EXPECT_EQ(requests("forceTerminate"), std::vector<pid_t>{stubborn_.pid()});
    EXPECT_TRUE(testing::waitUntilGone(stubborn_.pid(), 10s));
    EXPECT_FALSE(testing::isGone(menu_.pid()));

    advance(Nuclear::kCommandPause - Nuclear::kQuitPoll);
    EXPECT_TRUE(shutdownRequests().empty());
    finishRun(handle);
    EXPECT_EQ(shutdownRequests(), nlohmann::json::parse(R"([{"action": "halt", "when": "now"}])"));
    EXPECT_EQ(bannerText(), kRestoring);
    EXPECT_FALSE(state().context().busy().contains(Nuclear::kBusyKey));
}

TEST_F(NuclearTest, AppsThatQuitAtOnceEndTheWaitAtTheNextPollAndRestartRestarts) {
    make();
    installRule();
    stubborn_.process.reset();
    const auto handle = startNuclear(NuclearMode::restart);
    ASSERT_TRUE(testing::waitUntil([&] {
        return testing::isGone(quick_.pid()) && testing::isGone(frozen_.pid());
    }, 10s));

    // The wait ends at the first check that finds them gone: at once, or
    // at the first poll.
    advance(Nuclear::kCommandPause - Nuclear::kQuitPoll);
    EXPECT_TRUE(shutdownRequests().empty());
    finishRun(handle);
    EXPECT_EQ(shutdownRequests(), nlohmann::json::parse(R"([{"action": "restart", "when": "now"}])"));
    EXPECT_TRUE(requests("forceTerminate").empty());
}

// The rule goes during the wait, so sudo refuses: what was given back stays
// given back, and the app goes on as before.
TEST_F(NuclearTest, AFailingCommandKeepsWhatWasGivenBackAndReopensTheGate) {
    make();
    installRule();
    const auto handle = startNuclear(NuclearMode::shutdown);
    fs::remove(root() / kRuleFile);
    const std::size_t runs = taskpolicy->runs.size();
    const int samples = freezer->samples;

    advance(Nuclear::kQuitLimit);
    EXPECT_EQ(taskpolicy->runs.size(), runs) << "no rules tick ran while the gate was closed";
    EXPECT_EQ(freezer->samples, samples) << "no Backpack tick ran while the gate was closed";
    finishRun(handle);

    EXPECT_TRUE(bannerText().starts_with("Shutdown command failed: ")) << bannerText();
    EXPECT_GT(bannerText().size(), std::string("Shutdown command failed: ").size());
    EXPECT_EQ(state().context().banner().value()->tone, Tone::error);
    EXPECT_TRUE(shutdownRequests().empty());
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_FALSE(state().session().snapshot().value().isActive());
    EXPECT_TRUE(state().context().shuttingDown().isOpen());

    advance(WorkloadControl::kRulesInterval);
    ASSERT_TRUE(executor.runUntil([&] { return taskpolicy->runs.size() > runs; }, 10s));
    EXPECT_EQ(taskpolicy->runs.back(), (PolicyRun{RuleMode::eco, menu_.pid()}));
    advance(BackpackControl::kInterval);
    EXPECT_GT(freezer->samples, samples);
}

TEST_F(NuclearTest, DuringTheWaitASecondPressDoesNothingAndAQuitKeepsTheGateClosed) {
    make();
    installRule();
    const auto handle = startNuclear(NuclearMode::shutdown);
    const std::optional<Banner> shown = state().context().banner().value();
    ASSERT_TRUE(shown);
    finish(state().nuclear().runNuclear(NuclearMode::restart));
    EXPECT_EQ(state().context().banner().value(), shown);

    state().context().shuttingDown().latchQuit();
    advance(Nuclear::kQuitLimit);
    finishRun(handle);
    EXPECT_EQ(shutdownRequests(), nlohmann::json::parse(R"([{"action": "halt", "when": "now"}])"));
    EXPECT_FALSE(state().context().shuttingDown().isOpen());
}

} // namespace
} // namespace qvn
