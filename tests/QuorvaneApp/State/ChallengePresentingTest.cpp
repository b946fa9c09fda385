#include "QuorvaneApp/State/ChallengePresenting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

class RecordingChallengePresenterTest : public ::testing::Test {
protected:
    ChallengePresenting::Request request(const std::string& key) {
        return {key,
                "Game",
                "Open",
                FocusChallenge::wait,
                MathChallenge::make(1),
                WaitChallenge(0, 60),
                TypeChallenge{},
                [this, key] { calls.push_back("pass " + key); },
                [this, key] { calls.push_back("give up " + key); }};
    }

    RecordingChallengePresenter presenter;
    std::vector<std::string> calls;
};

TEST_F(RecordingChallengePresenterTest, PresentingReplacesAndDismissingClosesWithoutCallbacks) {
    presenter.present(request("grant:com.example.game"));
    presenter.present(request("restore:com.example.chat"));
    EXPECT_EQ(presenter.openKey(), "restore:com.example.chat");
    presenter.dismiss();
    EXPECT_FALSE(presenter.openKey());
    presenter.pass();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(presenter.presentedKeys(),
              (std::vector<std::string>{"grant:com.example.game", "restore:com.example.chat"}));
}

TEST_F(RecordingChallengePresenterTest, AnAnswerClosesThePanelBeforeItsCallbackRuns) {
    presenter.present(request("grant:com.example.game"));
    presenter.pass();
    presenter.present(request("grant:com.example.other"));
    presenter.giveUp();
    EXPECT_FALSE(presenter.openKey());
    EXPECT_EQ(calls, (std::vector<std::string>{"pass grant:com.example.game", "give up grant:com.example.other"}));
}

} // namespace
} // namespace qvn
