/*
 * Tests the three challenges: arithmetic problems, a timed wait and a passage to type. The
 * arithmetic tests draw from a seeded generator where they need repeatable statistics and from the
 * default source where ranges are enough. The wait is asked with explicit times and the typed
 * passage with plain strings, so these tests need no clock and no real waiting.
 */
#include "QVNCore/Services/MathChallenge.hpp"
#include "QVNCore/Services/TypeChallenge.hpp"
#include "QVNCore/Services/WaitChallenge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace qvn {
namespace {

// Holds the allowed operands for each operation; the problem's text is printed when one is out of
// range.
void expectInRange(const MathProblem& problem) {
    switch (problem.operation()) {
    case MathOperation::add:
        EXPECT_TRUE(problem.left() >= 11 && problem.left() <= 99 && problem.right() >= 11 && problem.right() <= 99)
            << problem.text();
        break;
    case MathOperation::subtract:
        // The right side never exceeds the left, which keeps the answer from going below zero: 20
        // - 20 gives 0.
        EXPECT_TRUE(problem.left() >= 20 && problem.left() <= 99 && problem.right() >= 1 &&
                    problem.right() <= problem.left())
            << problem.text();
        EXPECT_GE(problem.answer(), 0);
        break;
    case MathOperation::multiply:
        EXPECT_TRUE(problem.left() >= 3 && problem.left() <= 12 && problem.right() >= 3 && problem.right() <= 12)
            << problem.text();
        break;
    }
}

TEST(MathChallengeTest, ProblemsStayInTheirRangesAndOperationsComeUpEvenly) {
    // The standard fixes the sequence of this engine for a given seed, so the statistical checks
    // below do not vary from run to run.
    std::mt19937_64 generator(20260101);
    // Captures the generator by reference, so the second make() continues the sequence where the
    // first one stopped.
    const MathChallenge::RandomBits random = [&] { return generator(); };
    const MathChallenge three = MathChallenge::make(3, random);
    EXPECT_EQ(three.problems.size(), 3u);

    const MathChallenge many = MathChallenge::make(30000, random);
    std::map<MathOperation, int> shares;
    for (const MathProblem& problem : many.problems) {
        expectInRange(problem);
        ++shares[problem.operation()];
    }
    for (const MathOperation operation : allCases<MathOperation>()) {
        // 30000 problems over three operations give 10000 each on average. The standard deviation
        // is about 82, so a margin of 500 passes an even choice and catches a skewed one. An
        // operation that never came up is read from the map as 0 and fails.
        EXPECT_NEAR(shares[operation], 10000, 500) << toString(operation);
    }
    // Both ends of each range are reached.
    const auto reaches = [&](MathOperation operation, std::int64_t left, std::int64_t right) {
        return std::any_of(many.problems.begin(), many.problems.end(), [&](const MathProblem& p) {
            return p.operation() == operation && p.left() == left && p.right() == right;
        });
    };
    // Factors from 3 to 12 make 100 pairs, so each is expected about 100 times among some 10000
    // multiplications. These two pairs together show that both operands reach both ends.
    EXPECT_TRUE(reaches(MathOperation::multiply, 3, 12));
    EXPECT_TRUE(reaches(MathOperation::multiply, 12, 3));
}

TEST(MathChallengeTest, TheSecureSourceDrawsInsideTheRanges) {
    // Without a random argument make() uses its own source, whose draws cannot be repeated here,
    // so the ranges are checked but not the shares.
    const MathChallenge challenge = MathChallenge::make(200);
    EXPECT_EQ(challenge.problems.size(), 200u);
    for (const MathProblem& problem : challenge.problems) expectInRange(problem);
}

TEST(MathChallengeTest, NoProblemsForZeroOrLess) {
    EXPECT_EQ(MathChallenge::make(0).problems.size(), 0u);
    EXPECT_EQ(MathChallenge::make(-2).problems.size(), 0u);
    // A challenge without problems is passed by an empty list of answers.
    EXPECT_TRUE(MathChallenge{}.validate({}));
}

TEST(MathChallengeTest, AnswersMustMatchInNumberAndOrder) {
    const MathChallenge challenge{{MathProblem(47, 18, MathOperation::add), MathProblem(63, 12, MathOperation::subtract),
                                   MathProblem(7, 9, MathOperation::multiply)}};
    EXPECT_EQ(challenge.problems[0].text(), "47 + 18");
    EXPECT_EQ(challenge.problems[1].text(), "63 - 12");
    // The sign is U+00D7, the multiplication sign, and not the letter x.
    EXPECT_EQ(challenge.problems[2].text(), "7 \u00D7 9");
    EXPECT_EQ(challenge.problems[2].answer(), 63);
    // The answers are 47 + 18 = 65, 63 - 12 = 51 and 7 * 9 = 63. The lists below fail for being
    // too short, too long, swapped or empty.
    EXPECT_TRUE(challenge.validate({65, 51, 63}));
    EXPECT_FALSE(challenge.validate({65, 51}));
    EXPECT_FALSE(challenge.validate({65, 51, 63, 0}));
    EXPECT_FALSE(challenge.validate({51, 65, 63}));
    EXPECT_FALSE(challenge.validate({}));
}

TEST(WaitChallengeTest, CountsDownToZeroAndStays) {
    constexpr double t = 1767225600.0;
    const WaitChallenge wait(t, 60);
    EXPECT_EQ(wait.remaining(t), 60);
    // A whole number of seconds and halves are exact in a double, so plain equality is enough: 60
    // - 44.5 is 15.5.
    EXPECT_EQ(wait.remaining(t + 44.5), 15.5);
    EXPECT_EQ(wait.remaining(t + 60), 0);
    EXPECT_EQ(wait.remaining(t + 3600), 0);
    // A clock that reads earlier than the start leaves more than the full 60 seconds; the
    // remaining time is bounded below by zero but not above.
    EXPECT_GT(wait.remaining(t - 5), 60);
    EXPECT_FALSE(wait.isComplete(t + 59.9));
    EXPECT_TRUE(wait.isComplete(t + 60));

    // A negative length counts as zero, so the wait is over the moment it starts.
    const WaitChallenge negative(t, -5);
    EXPECT_EQ(negative.seconds(), 0);
    EXPECT_TRUE(negative.isComplete(t));
}

TEST(TypeChallengeTest, ThePassageExactlyUpToSurroundingBlanks) {
    const std::string passage(TypeChallenge::passage);
    EXPECT_EQ(passage.size(), 60u);
    // Blanks and line breaks around the text are forgiven. A missing full stop, a small first
    // letter or a doubled blank inside is not.
    const struct {
        std::string typed;
        bool passes;
    } cases[] = {
        {passage, true},
        {"  " + passage + "\n", true},
        {"\t" + passage + "\r\n ", true},
        {passage.substr(0, passage.size() - 1), false},
        {"focus is a decision I make once, not a negotiation I repeat.", false},
        {"Focus is a decision I make once,  not a negotiation I repeat.", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TypeChallenge::validate(c.typed), c.passes) << c.typed;
}

} // namespace
} // namespace qvn
