#pragma once
// The challenge card without its widgets: the texts it shows for one
// request, the user's answers, the submit button's label and state, and the
// checks behind it. A failed check only sets the error line (the problems,
// the answers and the wait stay as they are; there is no limit on
// attempts); a pass or "Give up" runs the action given. Times are seconds
// since 1970, on the clock the request's wait started on. Main executor
// only.

#include "QuorvaneApp/State/ChallengePresenting.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/UIText.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvn {

class ChallengeViewModel {
public:
    // The countdown and the submit button change on this beat, counted from
    // the wait's start.
    static constexpr double kTickSeconds = 0.25;

    ChallengeViewModel(ChallengePresenting::Request request, std::function<void()> onPass,
                       std::function<void()> onGiveUp);

    const ChallengePresenting::Request& request() const { return request_; }

    UIText appName() const { return verbatim(request_.appName); }
    // "Open it by passing a math challenge.": the button by its label and
    // the challenge by its kind, both in the interface language.
    UIText subtitle() const;
    UIText instruction() const;
    // "7 × 9 =", one per problem in order.
    std::vector<UIText> mathLabels() const;
    // "Available in 12s", then "Ready." once the wait is over.
    UIText waitText(double now) const;
    bool waitIsOver(double now) const { return request_.wait.isComplete(now); }
    // The request's label, or "Wait 12s" while a wait runs, both in the
    // interface language like the countdown above the button.
    UIText submitLabel(double now) const;
    bool submitEnabled(double now) const;
    // Seconds from `now` to the next beat.
    double untilNextTick(double now) const;

    const std::vector<std::string>& answers() const { return answers_; }
    void setAnswer(std::size_t index, std::string text);
    const std::string& typed() const { return typed_; }
    void setTyped(std::string text) { typed_ = std::move(text); }
    const std::optional<std::string>& error() const { return error_; }

    // Checks the challenge when the button is enabled: a pass runs onPass,
    // a failure sets the error line.
    void submit(double now);
    void giveUp();

    // Drawn in the icon's place when the request has no icon Qt can read.
    static std::string_view placeholderSymbol() { return symbolName("app.dashed"); }
    static UIText answerPlaceholder() { return uiKey("Answer"); }
    static UIText typingPlaceholder() { return uiKey("Type the passage exactly"); }
    static UIText passage();
    static UIText giveUpLabel() { return uiKey("Give up"); }
    static UIText footnote() { return uiKey("Friction, not a lock. Giving up leaves the app blocked."); }

private:
    // The remaining seconds rounded up, as the countdown shows them.
    std::string remainingText(double now) const;
    std::optional<std::string> failure() const;

    ChallengePresenting::Request request_;
    std::function<void()> onPass_;
    std::function<void()> onGiveUp_;
    std::vector<std::string> answers_;
    std::string typed_;
    std::optional<std::string> error_;
};

} // namespace qvn
