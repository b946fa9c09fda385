/*
 * Decides what the challenge card shows and whether a submit passes, for math, wait and type
 * challenges. It reads no clock: the caller passes the current time to the time-based methods and
 * can use untilNextTick to plan the next update. Input is stored by setAnswer and setTyped; submit
 * then consults submitEnabled and failure, and either sets the error line or runs onPass.
 */
#include "QuorvaneApp/State/Focus/ChallengeViewModel.hpp"

#include "QuorvaneApp/State/Focus/WholeNumber.hpp"
#include "QVNCore/Support/EnumTexts.hpp"
#include "QVNCore/Support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace qvn {
namespace {

bool isBlank(const std::string& text) { return trimWhitespaceAndNewlines(text).empty(); }

// The challenge as the subtitle names it, in the interface language.
UIText challengeKind(FocusChallenge challenge) {
    switch (challenge) {
    case FocusChallenge::math: return uiKey("math");
    case FocusChallenge::wait: return uiKey("wait");
    case FocusChallenge::type: return uiKey("type");
    }
    return verbatim(std::string(toString(challenge)));
}

} // namespace

// Creates one empty answer per problem, so an index means the same in both lists. The answers are
// sized from request_, which must therefore stay declared before answers_.
ChallengeViewModel::ChallengeViewModel(ChallengePresenting::Request request, std::function<void()> onPass,
                                       std::function<void()> onGiveUp)
    : request_(std::move(request)),
      onPass_(std::move(onPass)),
      onGiveUp_(std::move(onGiveUp)),
      answers_(request_.math.problems.size()) {}

// The submit button's label as the button shows it, whatever the wait.
UIText ChallengeViewModel::subtitle() const {
    return uiKey("%1 it by passing a %2 challenge.", {uiKey(request_.submitLabel), challengeKind(request_.challenge)});
}

UIText ChallengeViewModel::instruction() const {
    switch (request_.challenge) {
    case FocusChallenge::math: return uiKey("Solve every problem. A wrong answer keeps the app closed.");
    case FocusChallenge::wait: return uiKey("The app stays closed until the wait is over.");
    case FocusChallenge::type: return uiKey("Type the passage exactly, punctuation included.");
    }
    return verbatim("");
}

std::vector<UIText> ChallengeViewModel::mathLabels() const {
    std::vector<UIText> labels;
    for (const MathProblem& problem : request_.math.problems) labels.push_back(uiKey("%1 =", {problem.text()}));
    return labels;
}

UIText ChallengeViewModel::passage() { return verbatim(std::string(TypeChallenge::passage)); }

std::string ChallengeViewModel::remainingText(double now) const {
    // Rounded up so that a running wait never reads 0: 11.2 seconds show as 12, and 0.3 as 1.
    return std::to_string(static_cast<std::int64_t>(std::ceil(request_.wait.remaining(now))));
}

UIText ChallengeViewModel::waitText(double now) const {
    if (waitIsOver(now)) return uiKey("Ready.");
    return uiKey("Available in %1s", {remainingText(now)});
}

UIText ChallengeViewModel::submitLabel(double now) const {
    if (request_.challenge == FocusChallenge::wait && !waitIsOver(now)) return uiKey("Wait %1s", {remainingText(now)});
    return uiKey(request_.submitLabel);
}

bool ChallengeViewModel::submitEnabled(double now) const {
    switch (request_.challenge) {
    // Asks only that no answer is blank. Whether the answers are numbers, and the right ones, is
    // left to failure.
    case FocusChallenge::math: return std::none_of(answers_.begin(), answers_.end(), isBlank);
    case FocusChallenge::wait: return waitIsOver(now);
    case FocusChallenge::type: return !isBlank(typed_);
    }
    return false;
}

double ChallengeViewModel::untilNextTick(double now) const {
    const double elapsed = now - request_.wait.start();
    // Counts the beats already passed and aims at the next one. With a start of 100 and now at
    // 100.6, 2.4 beats have passed, so the target is beat 3 at 100.75, 0.15 seconds away. Exactly
    // on a beat, the result is a full 0.25.
    const double beats = std::floor(elapsed / kTickSeconds) + 1;
    return std::max(0.0, request_.wait.start() + beats * kTickSeconds - now);
}

void ChallengeViewModel::setAnswer(std::size_t index, std::string text) {
    // An index past the end is ignored, which keeps exactly one answer per problem.
    if (index < answers_.size()) answers_[index] = std::move(text);
}

std::optional<std::string> ChallengeViewModel::failure() const {
    switch (request_.challenge) {
    case FocusChallenge::math: {
        std::vector<std::int64_t> numbers;
        for (const std::string& answer : answers_) {
            const auto number = parseWholeNumber(answer);
            // The first answer that does not parse ends the check, so validate only sees a
            // complete list in problem order.
            if (!number) return "Enter a whole number for every problem.";
            numbers.push_back(*number);
        }
        if (!request_.math.validate(numbers)) return "Not quite. Try again.";
        return std::nullopt;
    }
    // Nothing is left to check, since submit has already returned if the wait is not over.
    case FocusChallenge::wait: return std::nullopt;
    case FocusChallenge::type:
        if (!TypeChallenge::validate(typed_)) return "That does not match the passage. Type it exactly.";
        return std::nullopt;
    }
    return std::nullopt;
}

void ChallengeViewModel::submit(double now) {
    if (!submitEnabled(now)) return;
    if (auto problem = failure()) {
        error_ = std::move(problem);
        return;
    }
    // Calling an empty std::function throws, so a missing action is skipped.
    if (onPass_) onPass_();
}

void ChallengeViewModel::giveUp() {
    if (onGiveUp_) onGiveUp_();
}

} // namespace qvn
