// The Focus tab's actions on the real Focus controller of the Focus part,
// built with the parts under it over a temporary configuration folder, with
// focus-shield.json read back after each one.

#include "QuorvaneApp/State/Focus/FocusTabActions.hpp"

#include "QuorvaneApp/State/FocusControl.hpp"
#include "../StateParts.hpp"
#include "../StateTestEnvironment.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>

namespace qvn {
namespace {

// Keeps the executor and the parts together for each test. Tests call the tab's free functions
// with part(), then check the published snapshot through seen() and the saved rules through
// shieldFile().
class FocusTabActions : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        parts = std::make_unique<testing::StateParts>(
            testing::stateTestEnvironment(executor, *this, home() / "helper.sock"));
        // Loading before the first runUntilIdle lets whatever it queues settle, so each test
        // starts from a quiet state.
        focus().load();
        executor.runUntilIdle();
    }
    void TearDown() override {
        // The parts were built over the executor and this fixture, so they go before the base
        // fixture is torn down.
        parts.reset();
        PlatformFixture::TearDown();
    }
    FocusControl& part() { return parts->focus(); }
    FocusController& focus() { return part().focus(); }
    // The rules as focus-shield.json holds them; none before the first save.
    nlohmann::json shieldFile() const {
        std::ifstream file(configDir() / "focus-shield.json");
        // Parsing with exceptions off turns an absent or malformed file into a discarded value,
        // which is not an object, so the caller gets an empty object instead of a throw.
        const nlohmann::json saved = nlohmann::json::parse(file, nullptr, false);
        return saved.is_object() ? saved.value("config", nlohmann::json::object()) : nlohmann::json::object();
    }
    // The snapshot the tab sees, once the part has delivered it.
    const FocusSnapshot& seen() {
        // Delivery needs executor turns. Running them here also finishes queued tasks, so a check
        // that something has not happened yet must read the controller directly.
        executor.runUntilIdle();
        return part().focusState().value();
    }
    void openChallenge() {
        ChallengePresenting::Request request;
        request.key = "grant:com.example.chat";
        request.appName = "Chat";
        focus().challenge->present(request);
    }

    ManualExecutor executor;
    std::unique_ptr<testing::StateParts> parts;
};

TEST_F(FocusTabActions, StartingClearsTheErrorAndStoppingKeepsIt) {
    focus().lastError = "Earlier failure";
    FocusTab::startSession(part(), 25);
    EXPECT_TRUE(shieldFile().contains("sessionEnd"));
    EXPECT_TRUE(seen().isActive);
    EXPECT_FALSE(seen().lastError);

    // Stopping must leave this error in place and also close the open grant challenge, so both are
    // set up before the call.
    focus().lastError = "Later failure";
    openChallenge();
    FocusTab::stopSession(part());
    EXPECT_FALSE(shieldFile().contains("sessionEnd"));
    EXPECT_FALSE(seen().isActive);
    EXPECT_EQ(seen().lastError, "Later failure");
    EXPECT_EQ(focus().challenge->openRequest(), nullptr);

    FocusTab::startUntilStopped(part());
    EXPECT_TRUE(seen().isActive);
    // A session that runs until stopped is active without an end time.
    EXPECT_FALSE(seen().sessionEnd);

    focus().lastError = "Click me away";
    FocusTab::clearError(part());
    EXPECT_FALSE(seen().lastError);
}

TEST_F(FocusTabActions, GraceMinutesAreClampedAndStoredInSeconds) {
    // Minutes are held to 1 through 60 before they become seconds: 0 and -5 both give 60, and 61
    // gives 3600 like 60.
    for (const auto& [minutes, seconds] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {0, 60}, {-5, 60}, {2, 120}, {60, 3600}, {61, 3600}}) {
        FocusTab::setGraceMinutes(part(), minutes);
        EXPECT_EQ(shieldFile().value("graceSeconds", 0), seconds) << minutes;
        EXPECT_EQ(seen().graceSeconds, seconds);
    }
    FocusTab::setChallenge(part(), FocusChallenge::type);
    EXPECT_EQ(shieldFile().value("challenge", ""), "type");
    EXPECT_EQ(seen().challenge, FocusChallenge::type);
}

TEST_F(FocusTabActions, VaultWaitsForConfirmationAndCancelStartsNothing) {
    const FocusTab::AppRow row{"com.example.chat", "Chat", "", false, FocusAppMode::off, true};
    FocusTab::ViewState view;
    FocusTab::requestVault(view, row);
    EXPECT_EQ(view.pendingVault, row);
    FocusTab::dismissVault(view);
    EXPECT_FALSE(view.pendingVault);
    // Running the executor dry shows that the dismissed request left no task behind that could
    // still report an error or vault the app.
    executor.runUntilIdle();
    EXPECT_FALSE(seen().lastError);
    EXPECT_TRUE(shieldFile().value("vaultedBundleIds", nlohmann::json::array()).empty());

    // A confirmed vault reaches the controller, which refuses an app
    // without a bundle and says so.
    FocusTab::requestVault(view, row);
    // Confirming empties the pending row at once, while the refusal arrives only after the
    // executor has run.
    FocusTab::confirmVault(part(), view);
    EXPECT_FALSE(view.pendingVault);
    executor.runUntilIdle();
    EXPECT_TRUE(seen().lastError);
}

TEST_F(FocusTabActions, ModeChangesRunAsTasksOfTheirOwn) {
    const FocusTab::AppRow row{"com.example.notes", "Notes", "", false, FocusAppMode::off, false};
    FocusTab::setMode(part(), row, FocusAppMode::hide);
    // Read straight from the controller because seen() would run the queued task. The set is still
    // empty here and holds the id after the next line.
    EXPECT_TRUE(focus().shield.config.hiddenBundleIds.empty()) << "the tab does not wait for the change";
    EXPECT_EQ(seen().hiddenBundleIds, std::set<std::string>{"com.example.notes"});
    EXPECT_EQ(shieldFile()["hiddenBundleIds"], nlohmann::json::array({"com.example.notes"}));
}

} // namespace
} // namespace qvn
