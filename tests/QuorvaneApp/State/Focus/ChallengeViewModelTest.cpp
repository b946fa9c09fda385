/*
 * Runs the three kinds of challenge, math, wait and type, through one view model and checks its
 * texts, its submit button and when it passes. The clock is an argument, so the wait is tested
 * without waiting. A test fills in answers or text and then submits: success raises the `passed`
 * counter through the callback, while a wrong entry leaves an error. Each request holds the math
 * problems and the wait, whichever challenge is chosen.
 */
#include "QuorvaneApp/State/Focus/ChallengeViewModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

constexpr double kWaitStart = 1'800'000'000;

class ChallengeViewModelTest : public ::testing::Test {
protected:
    ChallengeViewModel make(FocusChallenge challenge, std::string submitLabel = "Open") {
        ChallengePresenting::Request request;
        request.key = "grant:com.example.chat";
        request.appName = "Chat";
        request.submitLabel = std::move(submitLabel);
        request.challenge = challenge;
        // The right answers are 42 and 63.
        request.math.problems = {MathProblem(12, 30, MathOperation::add), MathProblem(7, 9, MathOperation::multiply)};
        request.wait = WaitChallenge(kWaitStart, 60);
        // The callback holds the fixture's address, so the model must not outlive the test.
        return ChallengeViewModel(request, [this] { ++passed; }, {});
    }
    static void answer(ChallengeViewModel& model, const std::vector<std::string>& answers) {
        for (std::size_t i = 0; i < answers.size(); ++i) model.setAnswer(i, answers[i]);
    }

    int passed = 0;
};

TEST_F(ChallengeViewModelTest, HeaderNamesTheAppAndTheChallengeItPasses) {
    struct Case {
        FocusChallenge challenge;
        std::string label;
        std::string kind;
        std::string instruction;
    };
    const std::vector<Case> cases{
        {FocusChallenge::math, "Open", "math", "Solve every problem. A wrong answer keeps the app closed."},
        {FocusChallenge::wait, "Restore", "wait", "The app stays closed until the wait is over."},
        {FocusChallenge::type, "Open", "type", "Type the passage exactly, punctuation included."},
    };
    for (const Case& c : cases) {
        const ChallengeViewModel model = make(c.challenge, c.label);
        EXPECT_EQ(model.appName(), verbatim("Chat"));
        // Label and kind are keys themselves, so they are translated before they go into the
        // sentence; the app's name is verbatim.
        EXPECT_EQ(model.subtitle(), uiKey("%1 it by passing a %2 challenge.", {uiKey(c.label), uiKey(c.kind)}));
        EXPECT_EQ(model.instruction(), uiKey(c.instruction));
    }
    EXPECT_EQ(make(FocusChallenge::math).mathLabels(),
              (std::vector<UIText>{uiKey("%1 =", {"12 + 30"}), uiKey("%1 =", {"7 \xC3\x97 9"})}));
}

TEST_F(ChallengeViewModelTest, MathSubmitWaitsForEveryAnswerAndChecksWholeNumbers) {
    ChallengeViewModel model = make(FocusChallenge::math);
    EXPECT_FALSE(model.submitEnabled(kWaitStart));
    // White space alone counts as unanswered, so the button stays off even though the first answer
    // is right.
    answer(model, {"42", " \n"});
    EXPECT_FALSE(model.submitEnabled(kWaitStart));

    // Any text that is not blank enables the button. Whether it is a whole number is only checked
    // on submit, with a message of its own.
    for (const char* malformed : {"12a", "3.0", "1 2"}) {
        answer(model, {"42", malformed});
        ASSERT_TRUE(model.submitEnabled(kWaitStart));
        model.submit(kWaitStart);
        EXPECT_EQ(model.error(), "Enter a whole number for every problem.") << malformed;
    }

    // A whole number but the wrong product. The answers stay for correction, and `passed` does not
    // move.
    answer(model, {"42", "64"});
    model.submit(kWaitStart);
    EXPECT_EQ(model.error(), "Not quite. Try again.");
    EXPECT_EQ(model.answers(), (std::vector<std::string>{"42", "64"}));
    EXPECT_EQ(model.mathLabels().size(), 2u);
    EXPECT_EQ(passed, 0);

    // White space around a number and a leading plus are accepted, so these read as 42 and 63.
    answer(model, {" 42\n", "+63"});
    model.submit(kWaitStart);
    EXPECT_EQ(passed, 1);
}

TEST_F(ChallengeViewModelTest, TypingPassesOnlyThePassageExactly) {
    ChallengeViewModel model = make(FocusChallenge::type);
    EXPECT_FALSE(model.submitEnabled(kWaitStart));
    const std::string passage(TypeChallenge::passage);
    // Each text has a single slip: a small first letter, a missing comma, a doubled space.
    for (const std::string& wrong : {std::string("focus is a decision I make once, not a negotiation I repeat."),
                                    std::string("Focus is a decision I make once not a negotiation I repeat."),
                                    std::string("Focus is a decision I make  once, not a negotiation I repeat.")}) {
        model.setTyped(wrong);
        model.submit(kWaitStart);
        EXPECT_EQ(model.error(), "That does not match the passage. Type it exactly.") << wrong;
    }
    EXPECT_EQ(passed, 0);
    // White space around the passage is trimmed; inside it, every character counts.
    model.setTyped("  \n" + passage + "\n ");
    model.submit(kWaitStart);
    EXPECT_EQ(passed, 1);
}

TEST_F(ChallengeViewModelTest, WaitCountsDownInWholeSecondsRoundedUp) {
    ChallengeViewModel model = make(FocusChallenge::wait);
    struct Case {
        double elapsed;
        std::string seconds;
    };
    // The remaining time is rounded up: after 0.999 s, 59.001 s are left and show as 60, and after
    // 59.001 s the last 0.999 s show as 1. The countdown therefore never reads 0 while the app is
    // still closed.
    for (const Case& c : std::vector<Case>{{0, "60"}, {0.5, "60"}, {0.999, "60"}, {1, "59"}, {59.001, "1"}}) {
        const double now = kWaitStart + c.elapsed;
        EXPECT_EQ(model.waitText(now), uiKey("Available in %1s", {c.seconds})) << c.elapsed;
        EXPECT_EQ(model.submitLabel(now), uiKey("Wait %1s", {c.seconds})) << "translated like the countdown";
        EXPECT_FALSE(model.submitEnabled(now)) << c.elapsed;
        // Submitting early does nothing, and the check at the end shows that it leaves no error
        // either.
        model.submit(now);
    }
    EXPECT_EQ(passed, 0);
    // The wait is over at exactly 60 seconds, not just after.
    const double over = kWaitStart + 60;
    EXPECT_EQ(model.waitText(over), uiKey("Ready."));
    EXPECT_EQ(model.submitLabel(over), uiKey("Open")) << "translated, as the button shows it";
    EXPECT_TRUE(model.submitEnabled(over));
    model.submit(over);
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(ChallengeViewModelTest, TicksFallOnQuarterSecondsFromTheWaitsStart) {
    const ChallengeViewModel model = make(FocusChallenge::wait);
    // On a tick the answer is a full quarter second, not zero, so a timer set with it moves on to
    // the next tick.
    EXPECT_DOUBLE_EQ(model.untilNextTick(kWaitStart), 0.25);
    // From 10.1 the next tick is at 10.25, hence 0.15. Near 1.8 billion, neighbouring doubles lie
    // about 2.4e-7 apart, so 10.1 is not held exactly and the comparison needs a tolerance.
    EXPECT_NEAR(model.untilNextTick(kWaitStart + 10.1), 0.15, 1e-6);
    EXPECT_NEAR(model.untilNextTick(kWaitStart + 10.25), 0.25, 1e-6);
}

} // namespace
} // namespace qvn
