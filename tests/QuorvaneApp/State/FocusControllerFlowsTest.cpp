// The Focus controller against real app bundles and processes in the
// platform root, the workspace and lsregister stand-ins, and virtual time.

#include "QuorvaneApp/State/FocusController.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "platform/Workspace.hpp"
#include "platform/WorkspaceState.hpp"
#include "support/ChildGroup.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"
#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using Ids = std::set<std::string>;
using Request = ChallengePresenting::Request;

// The wall-clock time, in seconds, at which the executor's virtual time begins.
constexpr double kStart = 1'800'000'000;

// An app bundle on disk with the name and id written into it. The bundle is held by a unique_ptr,
// so a TestApp can be moved but not copied.
struct TestApp {
    std::string name;
    std::string id;
    std::unique_ptr<testing::FakeAppBundle> bundle;
};

class FocusControllerFlows : public testing::PlatformFixture {
protected:
    void TearDown() override {
        // The controller goes first because its clock callback captures this fixture and it runs
        // on the executor. The child processes follow, before the base fixture takes the root
        // down.
        focus.reset();
        children.clear();
        PlatformFixture::TearDown();
    }

    // Replaces any earlier controller and loads it at once, so a file it should meet while loading
    // must be written before this call.
    FocusController& make(std::optional<std::string> ownBundleId = std::nullopt) {
        FocusController::Setup setup;
        setup.directory = configDir();
        // The controller's clock follows virtual time: after executor.advance of 59 seconds it
        // reads kStart + 59, so grace windows do not depend on how fast the test runs.
        setup.now = [this] { return kStart + std::chrono::duration<double>(executor.now() - TimePoint{}).count(); };
        setup.ownBundleId = std::move(ownBundleId);
        focus = std::make_unique<FocusController>(executor, std::move(setup));
        focus->load();
        return *focus;
    }
    // The cast is to a reference, so it throws if the controller was given another kind of panel.
    RecordingChallengePanel& panel() const { return dynamic_cast<RecordingChallengePanel&>(focus->challenge->panel()); }
    // Dereferences the open request, so a challenge must be open when this is called.
    const Request& open() const { return *focus->challenge->openRequest(); }

    // An app of its own in the root's Applications folder.
    TestApp app(const std::string& stem) const {
        // The suffix makes names and ids unique, so apps made from the same stem do not share a
        // bundle path or a rule.
        const std::string name = stem + "-" + testing::uniqueSuffix();
        const std::string id = "com.example." + name;
        return {name, id,
                std::make_unique<testing::FakeAppBundle>(
                    root() / "Applications", name,
                    testing::plistText("CFBundleIdentifier", id) + testing::plistText("CFBundleName", name) +
                        testing::plistText("CFBundleExecutable", name))};
    }
    // Starts a real process and waits in real time until the workspace reports it. On a timeout
    // the expectation fails, but the test goes on with an empty application. The child stays in
    // children until TearDown.
    platform::RunningApplication launch(const TestApp& app, bool ignoringSigterm = false) {
        children.push_back(ignoringSigterm ? app.bundle->launchIgnoringSigterm() : app.bundle->launch());
        const pid_t pid = children.back()->pid();
        std::optional<platform::RunningApplication> running;
        EXPECT_TRUE(testing::waitUntil([&] { return (running = workspace.runningApplication(pid)).has_value(); }));
        return running.value_or(platform::RunningApplication{});
    }
    // As the user brings an app to the front; the controller sees it on a
    // later turn.
    void activate(const platform::RunningApplication& app) const {
        platform::WorkspaceState(root()).setFrontmost(app.processIdentifier);
    }
    // The workspace requests made for this app, oldest first.
    std::vector<std::string> requests(const platform::RunningApplication& app) const {
        std::vector<std::string> actions;
        // The file may not exist before the first request, so a failed read counts as an empty
        // object.
        const auto state = nlohmann::json::parse(readRootFile("var/workspace.json").value_or("{}"));
        for (const auto& request : state.value("requests", nlohmann::json::array())) {
            if (request["pid"] == app.processIdentifier) actions.push_back(request["action"]);
        }
        return actions;
    }
    // The bundles the workspace was asked to open.
    std::vector<std::string> openedBundles() const {
        std::vector<std::string> bundles;
        const auto state = nlohmann::json::parse(readRootFile("var/workspace.json").value_or("{}"));
        for (const auto& request : state.value("requests", nlohmann::json::array())) {
            if (request["action"] == "open") bundles.push_back(request["bundlePath"]);
        }
        return bundles;
    }
    // Gives null, not an empty array, when lsregister has not been called.
    nlohmann::json lsregisterCalls() const {
        return nlohmann::json::parse(readRootFile("var/lsregister.json").value_or("{}")).value("calls", nlohmann::json());
    }
    // Runs a change to its end. A failed assertion returns only from this helper and not from the
    // test. Tests that must step in halfway, for instance to advance the clock while an app quits,
    // spawn the task themselves and keep the handle.
    void finish(Task<void> task) {
        const auto handle = spawn(executor, std::move(task));
        ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }));
    }
    // Counts the snapshots published while it lives.
    int publishes() const { return published_; }
    // The returned subscription must be kept, or counting ends. Subscribing does not count the
    // current value, and the counter is not reset, so a second call in one test would go on from
    // the old number.
    Subscription countPublishes() {
        return focus->snapshot.subscribe([this](const FocusSnapshot&) { ++published_; });
    }
    // Joins the three rule sets into one, with a prefix for each. A single comparison then shows
    // both where an id is and that it is in no other set.
    Ids sets() const {
        const FocusConfig& rules = focus->shield.config;
        Ids all;
        for (const auto& id : rules.blockedBundleIds) all.insert("blocked " + id);
        for (const auto& id : rules.hiddenBundleIds) all.insert("hidden " + id);
        for (const auto& id : rules.vaultedBundleIds) all.insert("vaulted " + id);
        return all;
    }

    ManualExecutor executor;
    platform::Workspace workspace;
    std::vector<std::unique_ptr<testing::ChildGroup>> children;
    std::unique_ptr<FocusController> focus;

private:
    int published_ = 0;
};

TEST_F(FocusControllerFlows, EachModeMovesTheIdBetweenTheSets) {
    struct Case {
        FocusAppMode mode;
        Ids expected;
    };
    const std::vector<Case> cases{{FocusAppMode::off, {}},
                                  {FocusAppMode::hide, {"hidden com.example.chat"}},
                                  {FocusAppMode::block, {"blocked com.example.chat"}}};
    make();
    for (const Case& mode : cases) {
        // Each round starts with the id in two sets at once, so the change has to clear both and
        // not just the one matching the old mode. Being in the vaulted set does not get the change
        // refused, as there is no vault entry.
        focus->shield.config.hiddenBundleIds = {"com.example.chat"};
        focus->shield.config.vaultedBundleIds = {"com.example.chat"};
        focus->lastError = "earlier";
        finish(focus->setMode("com.example.chat", "Chat", "", mode.mode));
        EXPECT_EQ(sets(), mode.expected) << toString(mode.mode);
        EXPECT_FALSE(focus->snapshot.value().lastError);
        // A second FocusShield reads the file back, which shows that the rules were saved and not
        // only changed in memory.
        FocusShield saved(configDir() / FocusShield::kFileName);
        saved.load();
        EXPECT_EQ(saved.config, focus->shield.config) << toString(mode.mode);
    }
}

TEST_F(FocusControllerFlows, ThisAppAndVaultedAppsAreRefusedAndABusyControllerDropsTheChange) {
    make("com.velqor.quorvane-app");
    // Even Off is refused for the program's own id.
    finish(focus->setMode("com.velqor.quorvane-app", "Quorvane", "", FocusAppMode::off));
    EXPECT_EQ(focus->snapshot.value().lastError, "Quorvane cannot block or vault itself.");
    // The refusal goes by the vault entries: the id is in no rule set here, and sets() stays
    // empty.
    focus->cachedVaultEntries = {VaultEntry{"com.example.chat", "Chat", "/Applications/Chat.app", "", 0}};
    finish(focus->setMode("com.example.chat", "Chat", "", FocusAppMode::block));
    EXPECT_EQ(focus->snapshot.value().lastError, "Chat is in the vault. Restore it instead.");
    EXPECT_EQ(sets(), Ids{});

    // A change that arrives while the controller is busy vanishes silently, with no rule, no error
    // and no snapshot.
    focus->isBusy = true;
    const Subscription counting = countPublishes();
    finish(focus->setMode("com.example.game", "Game", "", FocusAppMode::block));
    EXPECT_EQ(sets(), Ids{});
    EXPECT_EQ(publishes(), 0);
}

TEST_F(FocusControllerFlows, ModesActOnRunningInstancesOnlyWhenTheModeIsNew) {
    const TestApp game = app("Game");
    make();
    const auto running = launch(game);
    finish(focus->setMode(game.id, game.name, "", FocusAppMode::block));
    // The app was launched before the block, so it is setMode that hides it and opens the
    // challenge; no activation is needed.
    EXPECT_EQ(requests(running), std::vector<std::string>{"hide"});
    EXPECT_EQ(panel().shownKeys(), std::vector<std::string>{"grant:" + game.id});
    // Closed so that a second challenge would have to be shown again and appear in shownKeys.
    focus->challenge->dismiss();

    focus->lastError = "earlier";
    focus->publish();
    // With the file gone, finding it later proves that the repeated Block was written even though
    // the rules did not change.
    fs::remove(configDir() / FocusShield::kFileName);
    const Subscription counting = countPublishes();
    finish(focus->setMode(game.id, game.name, "", FocusAppMode::block));
    EXPECT_EQ(publishes(), 1) << "published again";
    EXPECT_TRUE(fs::exists(configDir() / FocusShield::kFileName)) << "saved again";
    EXPECT_EQ(panel().shownKeys().size(), 1u) << "but no new challenge";

    // Going from Block to Hide is a new mode, so the running app gets a second hide request. Off
    // then adds none, which leaves two.
    finish(focus->setMode(game.id, game.name, "", FocusAppMode::hide));
    finish(focus->setMode(game.id, game.name, "", FocusAppMode::off));
    EXPECT_EQ(requests(running), (std::vector<std::string>{"hide", "hide"})) << "Off unhides nothing";
}

// Each activation is written only once the one before has been handled:
// "Other" is hidden, so its handling shows as a hide request.
TEST_F(FocusControllerFlows, ABlockedAppKeepsItsOneChallengeUntilAnotherBlockedAppReplacesIt) {
    const TestApp game = app("Game");
    const TestApp chat = app("Chat");
    const TestApp other = app("Other");
    make();
    focus->load();  // a second load adds no second observer
    // Rules set directly in the config skip what setMode does to running apps, so the first hide
    // can only come from the activation.
    focus->shield.config.blockedBundleIds = {game.id, chat.id};
    focus->shield.config.hiddenBundleIds = {other.id};
    const auto gameApp = launch(game);
    const auto chatApp = launch(chat);
    const auto otherApp = launch(other);

    activate(gameApp);
    ASSERT_TRUE(executor.runUntil([&] { return focus->challenge->openKey().has_value(); }));
    EXPECT_EQ(requests(gameApp), std::vector<std::string>{"hide"});
    EXPECT_EQ(open().key, "grant:" + game.id);
    EXPECT_EQ(open().submitLabel, "Open");
    EXPECT_EQ(open().appName, game.name);
    // Kept to show later that the open request survived: a rebuilt one would carry newly made
    // problems.
    const MathChallenge problems = open().math;

    activate(otherApp);
    ASSERT_TRUE(executor.runUntil([&] { return requests(otherApp).size() == 1; }));
    activate(gameApp);
    // Coming back to the blocked app raises the panel that is already open instead of showing a
    // new one. The app itself is hidden again.
    ASSERT_TRUE(executor.runUntil([&] { return panel().raisedCount() > 0; }));
    EXPECT_EQ(panel().raisedCount(), 1);
    EXPECT_EQ(open().math, problems) << "the same request";
    EXPECT_EQ(requests(gameApp), (std::vector<std::string>{"hide", "hide"}));

    activate(chatApp);
    ASSERT_TRUE(executor.runUntil([&] { return focus->challenge->openKey() == "grant:" + chat.id; }));
    // Two shows in total: the return to the first app added none, and the other blocked app opened
    // its own.
    EXPECT_EQ(panel().shownKeys(), (std::vector<std::string>{"grant:" + game.id, "grant:" + chat.id}));
}

TEST_F(FocusControllerFlows, PassingGrantsGraceAndGivingUpHidesAgain) {
    const TestApp game = app("Game");
    const TestApp other = app("Other");
    make();
    focus->shield.config.blockedBundleIds = {game.id};
    focus->shield.config.hiddenBundleIds = {other.id};
    // A short grace, so the steps of 59 and then 2 seconds fall on either side of its end.
    focus->shield.config.graceSeconds = 60;
    const auto gameApp = launch(game);
    const auto otherApp = launch(other);

    activate(gameApp);
    ASSERT_TRUE(executor.runUntil([&] { return focus->challenge->openKey().has_value(); }));
    focus->challenge->pass();
    // Passing brings the app back with an unhide followed by an activate, in that order.
    EXPECT_EQ(requests(gameApp), (std::vector<std::string>{"hide", "unhide", "activate"}));
    // Activations arrive in order: once this one is handled, so is the one
    // the pass made, within the grace and before the clock moves.
    activate(otherApp);
    ASSERT_TRUE(executor.runUntil([&] { return requests(otherApp).size() == 1; }));

    executor.advance(std::chrono::seconds(59));
    // Called directly, because an activation that is allowed leaves no request to wait for.
    focus->enforce(gameApp);
    EXPECT_EQ(requests(gameApp).size(), 3u) << "allowed within the grace window";

    // Now 61 seconds after the pass, so the grace of 60 has run out and the next activation opens
    // a challenge again.
    executor.advance(std::chrono::seconds(2));
    activate(gameApp);
    ASSERT_TRUE(executor.runUntil([&] { return focus->challenge->openKey().has_value(); }));
    focus->challenge->giveUp();
    // The last two hides have different causes: one when the challenge opened, one when it was
    // given up.
    EXPECT_EQ(requests(gameApp), (std::vector<std::string>{"hide", "unhide", "activate", "hide", "hide"}));
}

// Turning Block off leaves the open challenge; giving it up then must not
// send away an app the user no longer blocks.
TEST_F(FocusControllerFlows, GivingUpAfterTheBlockEndedLeavesTheAppAsItIs) {
    const TestApp game = app("Game");
    make();
    const auto gameApp = launch(game);
    finish(focus->setMode(game.id, game.name, "", FocusAppMode::block));
    ASSERT_EQ(focus->challenge->openKey(), "grant:" + game.id);
    finish(focus->setMode(game.id, game.name, "", FocusAppMode::off));
    ASSERT_EQ(focus->challenge->openKey(), "grant:" + game.id) << "Off leaves the open challenge";
    focus->challenge->giveUp();
    // The one hide dates from turning Block on. Giving up goes by the rules as they are at that
    // moment, not as they were when the challenge opened.
    EXPECT_EQ(requests(gameApp), std::vector<std::string>{"hide"});
}

TEST_F(FocusControllerFlows, AHiddenAppLosesItsGrantChallengeAndThisAppIsNeverHidden) {
    const TestApp game = app("Game");
    const TestApp other = app("Other");
    const TestApp self = app("Quorvane");
    make(self.id);
    focus->shield.config.blockedBundleIds = {game.id, self.id};
    focus->shield.config.hiddenBundleIds = {other.id, self.id};
    const auto gameApp = launch(game);
    const auto otherApp = launch(other);
    const auto selfApp = launch(self);

    activate(gameApp);
    ASSERT_TRUE(executor.runUntil([&] { return focus->challenge->openKey().has_value(); }));
    // The rule changes behind the open challenge. Nothing reacts until the app is next activated,
    // when it is hidden and its challenge closed.
    focus->shield.config.blockedBundleIds.erase(game.id);
    focus->shield.config.hiddenBundleIds.insert(game.id);
    // Moves the front to another app and waits until that is handled, so that the next activation
    // of the game counts as a new one.
    activate(otherApp);
    ASSERT_TRUE(executor.runUntil([&] { return requests(otherApp).size() == 1; }));
    activate(gameApp);
    ASSERT_TRUE(executor.runUntil([&] { return !focus->challenge->openKey().has_value(); }));
    EXPECT_EQ(requests(gameApp), (std::vector<std::string>{"hide", "hide"}));
    EXPECT_EQ(panel().closedCount(), 1);

    // The program's own id is in both the blocked and the hidden set, and enforce still makes no
    // request for it.
    focus->enforce(selfApp);
    EXPECT_TRUE(requests(selfApp).empty());
}

TEST_F(FocusControllerFlows, VaultingQuitsTheAppMovesItsBundleAndUnregistersIt) {
    const TestApp chat = app("Chat");
    make();
    int vaultChanges = 0;
    focus->onVaultChanged = [&] { ++vaultChanges; };
    // Starts as blocked, so the check of the sets shows that vaulting takes the id out of there.
    focus->shield.config.blockedBundleIds = {chat.id};
    const auto running = launch(chat);
    const std::string original = chat.bundle->path().string();

    // Spawned and not finished in one go, because the task waits for the app to quit and the test
    // has to look at the busy state and move the clock meanwhile.
    const auto handle = spawn(executor, focus->setMode(chat.id, chat.name, original, FocusAppMode::vault));
    executor.runUntilIdle();
    EXPECT_TRUE(focus->snapshot.value().busy);
    // The process ends in real time while the controller polls in virtual time. Waiting for the
    // pid to go first means that a single poll step is enough for the controller to notice.
    ASSERT_TRUE(testing::waitUntilGone(running.processIdentifier, std::chrono::seconds(10)));
    executor.advance(FocusController::kQuitPoll);
    ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }));

    EXPECT_EQ(requests(running), std::vector<std::string>{"terminate"});
    EXPECT_FALSE(fs::exists(original));
    EXPECT_TRUE(fs::exists(configDir() / "vault" / (chat.id + ".app")));
    // Exactly one call: -u with the original path, which no longer exists by then.
    EXPECT_EQ(lsregisterCalls(), nlohmann::json::array({nlohmann::json::array({"-u", original})}));
    EXPECT_EQ(sets(), Ids{"vaulted " + chat.id});
    EXPECT_EQ(vaultChanges, 1);
    const FocusSnapshot& snapshot = focus->snapshot.value();
    EXPECT_FALSE(snapshot.busy);
    EXPECT_FALSE(snapshot.lastError);
    ASSERT_EQ(snapshot.vaultEntries.size(), 1u);
    EXPECT_EQ(snapshot.vaultEntries[0].originalPath, original);
}

TEST_F(FocusControllerFlows, AnAppThatWillNotQuitStaysInPlace) {
    const TestApp stubborn = app("Stubborn");
    make();
    // This child ignores SIGTERM, so the quit request has no effect and the controller waits until
    // its limit.
    const auto running = launch(stubborn, true);
    const std::string original = stubborn.bundle->path().string();

    const auto handle = spawn(executor, focus->setMode(stubborn.id, stubborn.name, original, FocusAppMode::vault));
    executor.runUntilIdle();
    // Stops one poll short of the limit, where the task must still be waiting. The next step
    // reaches the limit exactly and ends it.
    executor.advance(FocusController::kQuitWait - FocusController::kQuitPoll);
    EXPECT_FALSE(handle.isDone());
    executor.advance(FocusController::kQuitPoll);
    ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(focus->snapshot.value().lastError, stubborn.name + " did not quit, so it was not vaulted.");
    EXPECT_FALSE(focus->snapshot.value().busy);
    EXPECT_TRUE(fs::exists(original));
    // Null means that no lsregister call was made: the vaulting stopped before it touched the
    // bundle.
    EXPECT_TRUE(lsregisterCalls().is_null());
    EXPECT_FALSE(workspace.isTerminated(running));
}

TEST_F(FocusControllerFlows, AnUnreadableManifestRefusesBeforeAnyQuitRequest) {
    const TestApp chat = app("Chat");
    // Written before make(), so the broken manifest is already there when the controller loads.
    std::ofstream(configDir() / "vault-manifest.json") << "{ not json";
    make();
    const auto running = launch(chat);
    finish(focus->setMode(chat.id, chat.name, chat.bundle->path().string(), FocusAppMode::vault));
    EXPECT_EQ(focus->snapshot.value().lastError,
              "Vault actions are disabled because the vault manifest could not be read.");
    // Without this order the app would be quit for a vaulting that could not follow.
    EXPECT_TRUE(requests(running).empty());
    EXPECT_FALSE(workspace.isTerminated(running));
}

TEST_F(FocusControllerFlows, ARestorePassedPutsTheBundleBackRegisteredAndOpened) {
    const TestApp chat = app("Chat");
    make();
    const std::string original = chat.bundle->path().string();
    // The app is not running, so there is no quit to wait for and finish() needs no clock steps.
    finish(focus->setMode(chat.id, chat.name, original, FocusAppMode::vault));
    ASSERT_FALSE(fs::exists(original));

    focus->requestRestore("com.example.unknown");
    EXPECT_EQ(focus->snapshot.value().lastError, "That app is not in the vault.");
    focus->requestRestore(chat.id);
    EXPECT_EQ(open().key, "restore:" + chat.id);
    EXPECT_EQ(open().submitLabel, "Restore");
    EXPECT_EQ(open().appName, chat.name);
    // A second request is refused while a challenge is open, even when it is for the same app.
    focus->requestRestore(chat.id);
    EXPECT_EQ(focus->snapshot.value().lastError, "Finish the open challenge before restoring another app.");

    focus->challenge->pass();
    // Passing only starts the restore, which goes on over later executor turns. The entry leaving
    // the snapshot marks its end.
    ASSERT_TRUE(executor.runUntil([&] { return focus->snapshot.value().vaultEntries.empty(); }));
    EXPECT_TRUE(fs::exists(original));
    // Only the last call is compared, because the vaulting above has already made one of its own
    // with -u.
    EXPECT_EQ(lsregisterCalls().back(), nlohmann::json::array({"-f", original}));
    EXPECT_EQ(sets(), Ids{});
    EXPECT_FALSE(focus->snapshot.value().lastError);
    EXPECT_EQ(openedBundles(), std::vector<std::string>{original});
}

// A hand-edited count never builds more than twenty problems.
TEST_F(FocusControllerFlows, EveryRequestHasOneToTwentyProblems) {
    struct Case {
        std::int64_t stored;
        std::size_t built;
    };
    make();
    // Put in the cache directly, so requestRestore finds the app without a bundle or a manifest on
    // disk.
    focus->cachedVaultEntries = {VaultEntry{"com.example.chat", "Chat", "/Applications/Chat.app", "", 0}};
    focus->shield.config.blockedBundleIds = {"com.example.game"};
    platform::RunningApplication game;
    // The pid belongs to a process that has already ended, so a request made for it cannot reach a
    // live one. The challenge opens all the same.
    game.processIdentifier = testing::pidOfEndedProcess();
    game.bundleIdentifier = "com.example.game";
    // 0 is raised to 1, 12 is used as it is and the huge count is cut to 20.
    for (const Case& count : {Case{0, 1}, Case{12, 12}, Case{1'000'000'000'000, 20}}) {
        focus->shield.config.mathProblems = count.stored;
        focus->enforce(game);
        EXPECT_EQ(open().math.problems.size(), count.built) << "grant, " << count.stored;
        // Must be closed before requestRestore, which refuses while a challenge is open.
        focus->challenge->dismiss();
        focus->requestRestore("com.example.chat");
        EXPECT_EQ(open().math.problems.size(), count.built) << "restore, " << count.stored;
        focus->challenge->dismiss();
    }
    // The limit applies when a challenge is built and does not rewrite the rule.
    EXPECT_EQ(focus->shield.config.mathProblems, 1'000'000'000'000) << "the stored value stays";
}

TEST_F(FocusControllerFlows, SessionOperationsSaveAndPublishOnce) {
    make();
    struct Case {
        const char* name;
        std::function<void()> operation;
    };
    // Stop comes last, so the checks after the loop also show that the challenge kind and the
    // grace outlast the session.
    const std::vector<Case> cases{
        {"start", [&] { focus->startSession(30); }},
        {"challenge", [&] { focus->setChallenge(FocusChallenge::type); }},
        {"grace", [&] { focus->setGraceSeconds(45); }},
        {"stop", [&] { focus->stopSession(); }},
    };
    for (const Case& change : cases) {
        // Removed each round, so the file read back can only have been written by the operation
        // under test.
        fs::remove(configDir() / FocusShield::kFileName);
        int published = 0;
        // A count and a subscription of its own for each round, so no operation is charged with
        // the publish of an earlier one.
        const Subscription counting = focus->snapshot.subscribe([&](const FocusSnapshot&) { ++published; });
        change.operation();
        EXPECT_EQ(published, 1) << change.name;
        FocusShield saved(configDir() / FocusShield::kFileName);
        saved.load();
        EXPECT_EQ(saved.config, focus->shield.config) << change.name;
    }
    EXPECT_FALSE(focus->snapshot.value().isActive);
    EXPECT_EQ(focus->snapshot.value().challenge, FocusChallenge::type);
    EXPECT_EQ(focus->snapshot.value().graceSeconds, 45);

    int answered = 0;
    Request grant;
    grant.key = "grant:com.example.game";
    grant.onPass = [&] { ++answered; };
    focus->challenge->present(std::move(grant));
    // Stopping takes the open grant challenge away without an answer. A pass that comes afterwards
    // finds nothing open, so onPass does not run.
    focus->stopSession();
    EXPECT_FALSE(focus->challenge->openKey());
    focus->challenge->pass();
    EXPECT_EQ(answered, 0);
}

} // namespace
} // namespace qvn
