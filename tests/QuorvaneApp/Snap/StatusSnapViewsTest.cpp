// The decision-log and blockers snapshots built through the fixture loader:
// the decisions go through the scene's own log file, and the fixture's
// table stands in for what the app would work out about each holder.

#include "QuorvaneApp/Snap/SnapScene.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "support/PlatformFixture.hpp"

#include <nlohmann/json.hpp>

#include <QLabel>

#include <gtest/gtest.h>

namespace qvn {
namespace {

using StatusSnapViewsTest = testing::PlatformFixture;

// Parsing and fixture reading both happen here, before a scene exists, so a test that expects a
// refusal must make this call inside its try block too.
SnapRequest snapRequest(const char* fixture) { return {readSnapFixture(nlohmann::json::parse(fixture)), "", std::nullopt}; }

// The search goes through the whole widget tree below the root and matches on object name. The
// texts come in tree order, which is what lets a test compare them with the order on screen.
QStringList labelTexts(const QWidget& root, const char* name) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>(name)) texts << label->text();
    return texts;
}

QStringList buttonTitles(const QWidget& root) {
    QStringList titles;
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        // The cast leaves out plain Qt buttons. "Refresh" is skipped by its title, so the list
        // holds just the buttons that depend on the fixture.
        if (dynamic_cast<KitButton*>(button) && button->text() != "Refresh") titles << button->text();
    }
    return titles;
}

TEST_F(StatusSnapViewsTest, TheDecisionsAreWrittenToTheLogAndListedNewestFirst) {
    // The entries are given oldest first, 60 seconds apart. The later one has a reason and shows
    // "manual"; the earlier has none and shows its holders, "1 holder". The expected list is
    // therefore the reverse of the fixture's order.
    SnapScene scene(snapRequest(R"({"snapView": "decision-log", "view": {"decisions": [
        {"ts": 1700000000, "actor": "agent", "action": "lease.acquire", "holders": 1},
        {"ts": 1700000060, "actor": "user", "action": "sleep.now", "reason": "manual"}]}})"));
    EXPECT_EQ(labelTexts(scene.root(), "decisionDetail"), (QStringList{"manual", "1 holder"}));
    // Ten are asked for and two come back, so the log holds these two entries and nothing that
    // building the scene added.
    EXPECT_EQ(scene.state().leases().decisionLog().recent(10).size(), 2u);
}

TEST_F(StatusSnapViewsTest, TheFixturesActionsDecideTheButtons) {
    // Pid 3 has no entry under "actions", so its row gives no button: three assertions, two
    // titles. The count label still says 3.
    SnapScene scene(snapRequest(R"({"snapView": "blockers", "assertionsUpdated": "2026-12-14T09:29:41Z",
        "assertions": [{"pid": 1, "name": "a"}, {"pid": 2, "name": "b"}, {"pid": 3, "name": "c"}],
        "view": {"actions": {"1": "stop", "2": "quit"}}})"));
    EXPECT_EQ(buttonTitles(scene.root()), (QStringList{"Stop", "Quit"}));
    EXPECT_EQ(labelTexts(scene.root(), "count"), QStringList{"3 active assertions"});
    EXPECT_EQ(labelTexts(scene.root(), "updated").size(), 1);
}

TEST_F(StatusSnapViewsTest, BadDecisionsAndActionsGiveNoScene) {
    // Gives the refusal's message, or "accepted" when the fixture is let through, so a failed
    // comparison shows which of the two happened. An exception of another type is not caught and
    // fails the test.
    const auto refusal = [](const char* fixture) -> std::string {
        try {
            SnapScene scene(snapRequest(fixture));
        } catch (const FixtureError& error) {
            return error.what();
        }
        return "accepted";
    };
    EXPECT_EQ(refusal(R"({"snapView": "decision-log", "view": {"decisions": [3]}})"),
              R"("view.decisions[]" must be an object)");
    EXPECT_EQ(refusal(R"({"snapView": "blockers", "view": {"actions": {"12": "kill"}}})"),
              R"("view.actions.12" must map a pid to "stop", "quit" or "system")");
    // The path in the message names the array with empty brackets and gives no index, unlike the
    // pid key above, which is spelt out.
    EXPECT_EQ(refusal(R"({"snapView": "blockers", "assertions": [{"pid": 1, "owner": "x"}]})"),
              R"(unknown member "assertions[].owner")");
    EXPECT_EQ(refusal(R"({"snapView": "blockers", "assertionsUpdated": "today"})"),
              R"("assertionsUpdated" must be a date-time such as "2026-12-14T05:52:54Z")");
}

} // namespace
} // namespace qvn
