/*
 * Builds the application state from a prepared environment and checks what construction alone
 * reads, resumes and publishes, and what its parts answer afterwards. A test first sets the
 * fixture's fakes, variables and saved configuration, because environment() gathers them for
 * AppState::make. Tasks and deliveries wait on the executor until a test runs it, which lets a
 * value be compared before and after its turn. Several tests keep a hook, a task or a shared part
 * beyond the state and use it after state.reset(), when it must fall back or end quietly. The
 * battery, low-motion and helper-ready rules are also called directly, as plain functions of their
 * inputs.
 */
#include "AppStateFixture.hpp"

#include "QuorvaneApp/State/SessionTexts.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Workload/FrozenEntry.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"
#include "platform/LowPowerMode.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

// A helper socket that only counts who knocked.
class ListeningSocket {
public:
    // Non-blocking, so that asking whether anyone connected returns at once when nobody did.
    explicit ListeningSocket(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the last byte is left out of the copy, so the path stays
        // null-terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // The calls depend on each other and stop at the first failure. Throwing keeps a test from
        // passing merely because no socket was there to be reached.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) {
            throw std::runtime_error("cannot listen on " + path.string());
        }
    }
    ~ListeningSocket() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    bool anyoneConnected() const {
        // Takes one connection from the queue. A client that connected earlier and was not yet
        // accepted is still found, so the question can be asked after the fact.
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client >= 0) ::close(client);
        // Only an empty queue counts as nobody; any other accept error is taken as a sign of a
        // caller, so that trouble fails the test. errno is looked at just when accept failed, so
        // the close above cannot disturb it.
        return client >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int fd_;
};

class AppStateTest : public testing::AppStateFixture {
protected:
    void setSystemLowPowerMode(bool on) const {
        platform::StandInState(platform::platformRoot(), "pmset").update([&](nlohmann::json& state) {
            state["settings"]["lowpowermode"] = on ? 1 : 0;
        });
    }
};

TEST_F(AppStateTest, AFreshFolderGivesTheInitialValuesAndAsksTheHelperNothing) {
    // Listening before the state is built, so that even a call made during construction would be
    // noticed.
    const ListeningSocket listener(socketPath());
    // Set before make, because the level is taken at construction and checked further down.
    thermal->level = ThermalLevel::serious;
    const auto state = AppState::make(environment());
    // Gives work that construction might have queued its chance to run; without this the checks
    // for silence would prove little.
    executor.runUntilIdle();
    EXPECT_FALSE(listener.anyoneConnected());
    EXPECT_EQ(fakePower->reads, 0);

    EXPECT_EQ(state->session().helper().socketPath(), socketPath().string());
    EXPECT_EQ(state->session().helper().timeout(), 5.0);
    EXPECT_EQ(state->session().snapshot().value(), SessionSnapshot{});
    AppConfig defaults;
    defaults.sleepGrace = false;  // the store drops a grace without forced sleep
    EXPECT_EQ(state->session().config().value(), defaults);
    EXPECT_EQ(state->session().statusTitle(), "Sleep normal");
    EXPECT_FALSE(state->session().powerSnapshot().value());
    EXPECT_FALSE(state->context().banner().value());
    EXPECT_FALSE(state->session().helperSleepDisabled().value());
    EXPECT_FALSE(state->dashboard().requestedTab().value());
    EXPECT_TRUE(state->focusControl().installedFocusApps().value().empty());
    // An empty cache means that no scan for installed apps has run.
    EXPECT_FALSE(state->focusControl().installedApps().cache());
    EXPECT_TRUE(state->context().busy().keys().value().empty());
    EXPECT_FALSE(state->dashboard().coreLoad().isStarted());
    EXPECT_TRUE(state->context().shuttingDown().isOpen());
    EXPECT_EQ(state->leases().decisionLog().url(), configDir() / "decisions.jsonl");
    // No main bundle is given in this test; TheMainBundleGivesVersionAndName shows a bundle's own
    // version taking this one's place.
    EXPECT_EQ(state->context().appVersionString(), "2.2.0");
    EXPECT_EQ(state->context().appDisplayName(), "Quorvane");

    // The rules, intents and outbox files all belong in the configuration folder, so a test with
    // its own folder touches nobody else's.
    EXPECT_EQ(state->workload().rules().rulesURL(), configDir() / "core-rules.json");
    EXPECT_EQ(state->workload().rules().appliedURL(), configDir() / "core-applied.json");
    EXPECT_EQ(state->workload().rulesState().value(), RulesState{});
    EXPECT_EQ(state->leases().agentRules()->rulesURL(), configDir() / "agent-rules.json");
    EXPECT_EQ(state->leases().agentRules()->intentsURL(), configDir() / "agent-intents.json");
    EXPECT_EQ(state->feedback.outbox().url(), configDir() / "feedback-outbox.json");
    EXPECT_EQ(state->session().installer().home(), home());
    EXPECT_EQ(state->session().installer().servingAttempts(), 200);
    EXPECT_FALSE(state->backpack().thermalGuard().isStarted());
    EXPECT_EQ(state->backpack().thermalLevel().value(), ThermalLevel::serious);  // as the system said at construction
    EXPECT_FALSE(state->workload().memory().value());
    EXPECT_TRUE(state->blockers().diskItems().value().empty());
    EXPECT_TRUE(state->workload().frozenNames().value().empty());
    // Counted at the end, so that the getters called above are shown to start nothing either.
    EXPECT_TRUE(taskpolicy->runs.empty());
    EXPECT_EQ(feedbackRequests, 0);
    EXPECT_EQ(sensorOpenings, 0);
}

TEST_F(AppStateTest, ConstructionResumesWhatAPreviousRunLeftFrozen) {
    // A unique name keeps leftovers of other test runs from being taken for this app.
    const std::string name = "Glacier-" + testing::uniqueSuffix();
    const testing::FakeAppBundle app(home(), name, testing::plistText("CFBundleIdentifier", "com.example." + name));
    const auto process = app.launch();
    // The process must really be stopped first, or the wait below would succeed without anything
    // having resumed it.
    ASSERT_TRUE(testing::stopProcess(process->pid(), testing::kHangLimit));
    // As a freeze records it: with the process's start time, by which the
    // next run knows the pid still names the frozen process.
    const std::optional<ProcessRecord> record = LibprocProcessListing().record(process->pid());
    // Both the record and its start time are dereferenced below.
    ASSERT_TRUE(record && record->startedAt);
    const std::string pid = std::to_string(process->pid());
    // One entry under the app's name. JSON keys are strings, so "started" maps the pid as text to
    // its start time in microseconds, while "pids" holds it as a number. The temporary stream
    // closes with the statement, before the state reads the file.
    std::ofstream(configDir() / "frozen.json") << nlohmann::json{
        {name,
         {{"at", 0},
          {"memMB", 0},
          {"pids", {process->pid()}},
          {"started", {{pid, FrozenEntry::microsecondsOf(*record->startedAt)}}}}}}.dump();

    const auto state = AppState::make(environment());
    // 'T' is the state of a stopped process. The signal takes effect on its own time, so the
    // change is waited for.
    EXPECT_TRUE(testing::waitUntil([&] { return testing::processState(process->pid()) != 'T'; }));
    // The record is emptied once its process is resumed, so a later launch does not resume it
    // again.
    EXPECT_EQ(readWholeFile(configDir() / "frozen.json"), "{}\n");
    EXPECT_TRUE(taskpolicy->runs.empty());
}

TEST_F(AppStateTest, RefreshFrozenNamesPublishesTheSamplersListWhileTheStateLives) {
    const std::string name = "Glacier-" + testing::uniqueSuffix();
    const testing::FakeAppBundle bundle(home(), name, testing::plistText("CFBundleIdentifier", "com.example." + name));
    const auto process = bundle.launch();
    auto state = AppState::make(environment());
    // Refers into the state, so it must not be used after the reset at the end; from there on the
    // test touches only the handle.
    WorkloadControl& workload = state->workload();
    SampledApp app;
    app.name = name;
    app.kind = "app";
    // A real process, since freezing acts on these pids.
    app.pids = {process->pid()};
    auto freezing = spawn(executor, workload.sampler()->freeze(app));
    ASSERT_TRUE(executor.runUntil([&] { return freezing.isDone(); }));
    // The published list is not expected to follow the sampler by itself; each change is followed
    // by an explicit refresh.
    auto frozen = spawn(executor, workload.refreshFrozenNames());
    EXPECT_TRUE(executor.runUntil([&] { return frozen.isDone(); }));
    ASSERT_EQ(workload.frozenNames().value(), std::vector<std::string>{name});

    auto thawing = spawn(executor, workload.sampler()->thaw(name, std::nullopt));
    ASSERT_TRUE(executor.runUntil([&] { return thawing.isDone(); }));
    auto refresh = spawn(executor, workload.refreshFrozenNames());
    EXPECT_TRUE(executor.runUntil([&] { return refresh.isDone(); }));
    EXPECT_TRUE(workload.frozenNames().value().empty());

    auto late = spawn(executor, workload.refreshFrozenNames());
    // Dropped while the refresh is still queued. The task must nevertheless reach its end, without
    // publishing to a part that is gone.
    state.reset();
    EXPECT_TRUE(executor.runUntil([&] { return late.isDone(); }));
}

TEST_F(AppStateTest, AMachineWithoutASensorIsAskedOnce) {
    const auto state = AppState::make(environment());
    // The first use tries to open a sensor, finds none and gives no temperature.
    EXPECT_FALSE(state->backpack().temperatureSensor().celsius());
    EXPECT_EQ(&state->backpack().temperatureSensor(), &state->backpack().temperatureSensor());
    // Three calls of temperatureSensor() and one opening: the failure is remembered and not
    // retried.
    EXPECT_EQ(sensorOpenings, 1);
}

TEST_F(AppStateTest, TheThermalGuardActsOnlyWithTheSettingOnAndTheGateOpen) {
    const auto state = AppState::make(environment());
    state->session().setThermalGuard(false);
    EXPECT_FALSE(state->backpack().thermalGuardEnabled());
    state->session().setThermalGuard(true);
    EXPECT_TRUE(state->backpack().thermalGuardEnabled());
    {
        // The gate is closed as long as the hold lives, and the brace that ends its scope opens it
        // again.
        const ShutdownGate::Hold hold = state->context().shuttingDown().hold();
        EXPECT_FALSE(state->backpack().thermalGuardEnabled());
    }
    EXPECT_TRUE(state->backpack().thermalGuardEnabled());
    // The setting is still on at this point, so it is the latched gate alone that turns the guard
    // off.
    state->context().shuttingDown().latchQuit();
    EXPECT_FALSE(state->backpack().thermalGuardEnabled());
}

TEST_F(AppStateTest, TheAgentRulesSeeTheFrontAppUntilTheStateIsGone) {
    auto state = AppState::make(environment());
    // Holding the shared store keeps it alive beyond the state, as another owner might.
    const std::shared_ptr<AgentRulesStore> agentRules = state->leases().agentRules();
    AgentSession session;
    session.sourceBundleId = "com.example.terminal";
    fakeFrontApps->front = "com.example.terminal";
    // Automatic gives full while the session's own app is in front and eco while another one is.
    EXPECT_EQ(agentRules->resolve(RuleMode::automatic, session), RuleMode::full);
    fakeFrontApps->front = "com.example.chat";
    EXPECT_EQ(agentRules->resolve(RuleMode::automatic, session), RuleMode::eco);
    // The matching app is put back in front before the drop, so the eco below can only mean that
    // the store no longer sees the front app.
    fakeFrontApps->front = "com.example.terminal";
    state.reset();
    EXPECT_EQ(agentRules->resolve(RuleMode::automatic, session), RuleMode::eco);
}

TEST_F(AppStateTest, APersistedSessionShowsInTheTitleBeforeAnyHelperCall) {
    const ListeningSocket listener(socketPath());
    writeConfig({{"isAwake", true}, {"remaining", -1}, {"totalDuration", 0}});
    // Saved before make, which loads it. The temporary state is gone at the end of the statement,
    // so the next line starts afresh.
    EXPECT_EQ(AppState::make(environment())->session().statusTitle(), "Awake forever");
    writeConfig({{"isAwake", true}, {"remaining", 90}, {"totalDuration", 120}});
    // 90 seconds remaining read as 01:30; the total of 120 does not appear in the title.
    EXPECT_EQ(AppState::make(environment())->session().statusTitle(), "Awake 01:30");
    executor.runUntilIdle();
    EXPECT_FALSE(listener.anyoneConnected());
}

TEST_F(AppStateTest, LowMotionFollowsTheVariableTheSettingAndThePowerMode) {
    struct Case {
        const char* label;
        std::optional<std::string> variable;
        bool setting;
        std::optional<bool> helperSays;
        bool systemSays;
        bool expected;
    };
    // The order of precedence: the variable wins only as exactly "1", then a setting that is off
    // says no, then the helper's answer counts, and the system is the last resort. In "helper's
    // answer wins" the system is in low power, yet the helper's false decides.
    const std::vector<Case> cases{
        {"variable 1 beats the setting", "1", false, false, false, true},
        {"variable true is ignored", "true", false, std::nullopt, true, false},
        {"empty variable is ignored", "", true, false, true, false},
        {"setting off", std::nullopt, false, true, true, false},
        {"helper's answer wins", std::nullopt, true, false, true, false},
        {"helper says low power", std::nullopt, true, true, false, true},
        {"helper unknown, system in low power", std::nullopt, true, std::nullopt, true, true},
        {"helper unknown, system normal", std::nullopt, true, std::nullopt, false, false},
    };
    for (const Case& entry : cases) {
        setSystemLowPowerMode(entry.systemSays);
        const LowMotionInputs inputs{entry.variable, entry.setting, entry.helperSays};
        // The system's reading is passed as a function and not as a value, so lowMotion can ask
        // for it when the earlier inputs leave the answer open.
        EXPECT_EQ(lowMotion(inputs, platform::lowPowerModeEnabled), entry.expected) << entry.label;
    }
    // The part reads the variable, the setting and the system through its
    // environment.
    variables["QVN_LOW_MOTION"] = "1";
    EXPECT_TRUE(AppState::make(environment())->session().lowMotion());
    variables.clear();
    // Left on for both configurations below, so the saved setting alone makes the difference; no
    // helper has answered, which leaves the decision to the system.
    setSystemLowPowerMode(true);
    writeConfig({{"lowMotionInLowPower", false}});
    EXPECT_FALSE(AppState::make(environment())->session().lowMotion());
    writeConfig({{"lowMotionInLowPower", true}});
    EXPECT_TRUE(AppState::make(environment())->session().lowMotion());
}

TEST_F(AppStateTest, HelperReadyNeedsAnAnswerAndNoError) {
    // Nobody has asked the helper yet, so there is no answer to rely on.
    EXPECT_FALSE(AppState::make(environment())->session().helperReady());
    EXPECT_FALSE(helperReady(std::nullopt, std::nullopt));
    // False is an answer too: it says that sleep is not held off, not that the helper is missing.
    EXPECT_TRUE(helperReady(false, std::nullopt));
    EXPECT_FALSE(helperReady(false, "Helper not reachable"));
}

TEST_F(AppStateTest, BatteryWarningByLevelAndSettings) {
    struct Case {
        SessionKind kind;
        std::optional<PowerSnapshot> power;
        bool protect;
        bool forceSleep;
        bool sleepGrace;
        std::optional<std::string> expected;
    };
    // Whether the charger is connected, then the percentage, which may be unknown.
    const PowerSnapshot at1{false, 1}, at2{false, 2}, at20{false, 20}, at21{false, 21}, unknown{false, std::nullopt};
    // No warning while idle, without a reading or on the charger, even at 1%. The wording turns
    // urgent between 21% and 20%. At 2% the settings choose the text: protection off comes before
    // everything else, then forced sleep with or without its grace, and otherwise the plain
    // restore.
    const std::vector<Case> cases{
        {SessionKind::idle, at1, true, false, true, std::nullopt},
        {SessionKind::timed, std::nullopt, true, false, true, std::nullopt},
        {SessionKind::timed, PowerSnapshot{true, 1}, true, false, true, std::nullopt},
        {SessionKind::timed, unknown, true, false, true, "On battery — plug in for reliable lid-closed operation."},
        {SessionKind::timed, at21, true, false, true, "On battery (21%) — plug in for reliable lid-closed operation."},
        {SessionKind::forever, at20, true, false, true,
         "On battery (20%) — plug in the charger. Lid-closed runs drain fast and may sleep anyway."},
        {SessionKind::timed, at2, false, true, true,
         "Critical battery (2%) — automatic sleep protection is off. Plug in now."},
        {SessionKind::timed, at2, true, false, true,
         "Critical battery (2%) — sleep will auto-restore to protect your data."},
        {SessionKind::timed, at2, true, true, true,
         "Critical battery (2%) — 60 seconds to plug in before the Mac sleeps."},
        {SessionKind::timed, at2, true, true, false,
         "Critical battery (2%) — the Mac will sleep to protect your data."},
    };
    for (std::size_t at = 0; at < cases.size(); ++at) {
        const Case& entry = cases[at];
        AppConfig settings;
        settings.batteryProtect = entry.protect;
        settings.forceSleep = entry.forceSleep;
        settings.sleepGrace = entry.sleepGrace;
        // An endless session carries -1 as its remaining time, the others 60 of 60 seconds.
        const SessionSnapshot snapshot{entry.kind, entry.kind == SessionKind::forever ? -1 : 60, 60};
        // The rows have no label, so the index is what identifies a failing one.
        EXPECT_EQ(batteryWarning(snapshot, entry.power, settings), entry.expected) << "case " << at;
    }
}

TEST_F(AppStateTest, TheMainBundleGivesVersionAndName) {
    const testing::FakeAppBundle app(home(), "Quorvane",
                                     "<key>CFBundleIdentifier</key><string>com.qvn.Quorvane</string>"
                                     "<key>CFBundleShortVersionString</key><string>3.0.0</string>");
    // Changed on a local copy and then moved in, because the bundle is the one thing that differs
    // from the fixture's environment.
    AppEnvironment withBundle = environment();
    withBundle.mainBundle = MainBundle(app.path());
    const auto state = AppState::make(std::move(withBundle));
    EXPECT_EQ(state->context().appVersionString(), "3.0.0");
    EXPECT_EQ(state->context().appDisplayName(), "Quorvane");
}

TEST_F(AppStateTest, FrostIsBuiltOnceAndItsHooksFallBackOnceTheStateIsGone) {
    // A copy of the hooks, kept by the test so that it can call them after the state is gone.
    std::optional<FrostOverlay::Hooks> hooks;
    int built = 0;
    AppEnvironment recording = environment();
    recording.frostFactory = [&](FrostOverlay::Hooks given) {
        ++built;
        // Copied before the original is moved on to the windowless overlay.
        hooks = given;
        return WindowlessFrostOverlay::factory()(std::move(given));
    };
    auto state = AppState::make(std::move(recording));
    // Building the state does not call the factory; the first frost() does, and the second returns
    // the same overlay.
    EXPECT_EQ(built, 0);
    FrostOverlay& frost = state->workload().frost();
    EXPECT_EQ(&state->workload().frost(), &frost);
    EXPECT_EQ(built, 1);

    // Set after the overlay was built, so the hooks must read the settings at each call and not
    // keep those of the beginning. All three values differ from the fallbacks below, so the two
    // cases cannot be confused.
    SessionControl& session = state->session();
    session.setFrostEffect(FrostEffect::glass);
    session.setFrostVisibility(FrostVisibility::frontmost);
    session.setFrostAnimation(FrostAnimation::fade);
    EXPECT_EQ(hooks->effect(), FrostEffect::glass);
    EXPECT_EQ(hooks->visibility(), FrostVisibility::frontmost);
    EXPECT_EQ(hooks->animation(), FrostAnimation::fade);

    state.reset();
    // Without a state to ask, the hooks return fixed values instead of reaching into freed
    // settings.
    EXPECT_EQ(hooks->effect(), FrostEffect::frost);
    EXPECT_EQ(hooks->visibility(), FrostVisibility::always);
    EXPECT_EQ(hooks->animation(), FrostAnimation::melt);
}

TEST_F(AppStateTest, AFocusSnapshotReachesFocusStateOnTheNextTurn) {
    const auto state = AppState::make(environment());
    EXPECT_EQ(state->focusControl().focus().shield.configURL(), configDir() / "focus-shield.json");
    EXPECT_FALSE(state->focusControl().focus().challenge->openKey());
    // Delivers what construction queued, so that it is not counted below.
    executor.runUntilIdle();
    int notified = 0;
    const Subscription subscription = state->focusControl().focusState().subscribe([&](const FocusSnapshot&) { ++notified; });
    executor.runUntilIdle();
    EXPECT_EQ(notified, 0);  // the current value is delivered, but changes nothing

    state->focusControl().focus().lastError = "Could not save focus settings: disk full";
    state->focusControl().focus().publish();
    // publish has queued the snapshot but not delivered it; the old value stands until the
    // executor runs.
    EXPECT_FALSE(state->focusControl().focusState().value().lastError);
    executor.runUntilIdle();
    EXPECT_EQ(state->focusControl().focusState().value().lastError, "Could not save focus settings: disk full");
    EXPECT_EQ(notified, 1);
}

TEST_F(AppStateTest, ADroppedStateTakesNoQueuedFocusDelivery) {
    auto state = AppState::make(environment());
    state->focusControl().focus().lastError = "late";
    state->focusControl().focus().publish();
    // The delivery is still queued here and must find out for itself that its target is gone.
    state.reset();
    EXPECT_NO_THROW(executor.runUntilIdle());
}

TEST_F(AppStateTest, AVaultChangeReadsTheRunningAppsOnALaterTurn) {
    auto state = AppState::make(environment());
    // Listed after construction, so the app can only come from a read made later.
    appListing->apps = {RunningApp{"com.example.chat", "Chat", 4242, "/Applications/Chat.app"}};
    state->focusControl().focus().onVaultChanged();
    // The callback returns before anything is read, which leaves the caller's own turn
    // undisturbed.
    EXPECT_TRUE(state->workload().runningApps().value().empty());
    executor.runUntilIdle();
    // Asserted, as the next line takes the first element.
    ASSERT_EQ(state->workload().runningApps().value().size(), 1U);
    EXPECT_EQ(state->workload().runningApps().value()[0].name, "Chat");

    // Copied out, since the original disappears with the state.
    const auto callback = state->focusControl().focus().onVaultChanged;
    // Leaves one read queued across the drop, while the copy is called after it, so both ways of
    // arriving late are covered.
    state->focusControl().focus().onVaultChanged();
    state.reset();
    callback();  // the state is gone: nothing happens, now or later
    EXPECT_NO_THROW(executor.runUntilIdle());
}

} // namespace
} // namespace qvn
