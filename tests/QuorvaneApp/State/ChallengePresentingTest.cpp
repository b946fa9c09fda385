/*
 * Drives a ChallengePresenting against a recording panel and checks that at most one request is
 * open, that each answer reaches only the open request, and that closing happens before the
 * answer's callback. The panel counts what it is told to show, raise and close, while `calls`
 * records which callbacks ran and in what order.
 */
#include "QuorvaneApp/State/ChallengePresenting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

class ChallengePresentingTest : public ::testing::Test {
protected:
    ChallengePresenting::Request request(const std::string& key) {
        ChallengePresenting::Request made;
        made.key = key;
        made.math = MathChallenge::make(1);
        // `key` is captured by value because the callback runs after this function has returned.
        made.onPass = [this, key] { calls.push_back("pass " + key); };
        made.onGiveUp = [this, key] { calls.push_back("give up " + key); };
        return made;
    }

    std::unique_ptr<ChallengePresenting> presenter = RecordingChallengePanel::factory()();
    // Must stay declared after `presenter`, whose panel it refers to. The reference cast throws if
    // the factory made another kind of panel.
    RecordingChallengePanel& panel = dynamic_cast<RecordingChallengePanel&>(presenter->panel());
    std::vector<std::string> calls;
};

TEST_F(ChallengePresentingTest, PresentingReplacesAndDismissingClosesWithoutCallbacks) {
    presenter->present(request("grant:com.example.game"));
    presenter->present(request("restore:com.example.chat"));
    EXPECT_EQ(presenter->openKey(), "restore:com.example.chat");
    EXPECT_EQ(panel.closedCount(), 1);
    presenter->dismiss();
    presenter->dismiss();
    EXPECT_FALSE(presenter->openKey());
    // One close came from the replacement and one from the first dismiss; the second dismiss adds
    // none.
    EXPECT_EQ(panel.closedCount(), 2) << "closing what is closed does nothing";
    presenter->pass();
    presenter->bringToFront();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(panel.raisedCount(), 0);
    EXPECT_EQ(panel.shownKeys(), (std::vector<std::string>{"grant:com.example.game", "restore:com.example.chat"}));
}

TEST_F(ChallengePresentingTest, AnAnswerClosesThePanelBeforeItsCallbackRuns) {
    presenter->present(request("grant:com.example.game"));
    presenter->bringToFront();
    EXPECT_EQ(panel.raisedCount(), 1);
    presenter->pass();
    presenter->present(request("grant:com.example.other"));
    presenter->giveUp();
    presenter->giveUp();
    EXPECT_FALSE(presenter->openKey());
    EXPECT_EQ(calls, (std::vector<std::string>{"pass grant:com.example.game", "give up grant:com.example.other"}));

    // A callback may present the next request at once.
    ChallengePresenting::Request chained = request("grant:com.example.first");
    // If the panel closed after the callback instead of before, that close would take down the
    // request presented here and openKey would be empty.
    chained.onPass = [this] { presenter->present(request("restore:com.example.next")); };
    presenter->present(std::move(chained));
    presenter->pass();
    EXPECT_EQ(presenter->openKey(), "restore:com.example.next");
}

} // namespace
} // namespace qvn
