#pragma once
// The outcome of sending one feedback report.

#include <optional>
#include <string>
#include <utility>

namespace qvn {

struct FeedbackSubmitResult {
    enum class Kind {
        sent,     // accepted (2xx); issueURL when the answer named a valid one
        rejected, // refused (4xx but 429); text is the reason to show
        queued,   // not delivered; the entry waits in the outbox
        notSaved, // not delivered and could not be queued: the report is
                  // lost; text is why queueing failed
    };

    Kind kind = Kind::queued;
    std::optional<std::string> issueURL;
    std::string text;

    static FeedbackSubmitResult sent(std::optional<std::string> issueURL = std::nullopt) {
        return {Kind::sent, std::move(issueURL), {}};
    }
    static FeedbackSubmitResult rejected(std::string reason) { return {Kind::rejected, {}, std::move(reason)}; }
    static FeedbackSubmitResult queued() { return {Kind::queued, {}, {}}; }
    static FeedbackSubmitResult notSaved(std::string queueError) { return {Kind::notSaved, {}, std::move(queueError)}; }

    bool operator==(const FeedbackSubmitResult&) const = default;
};

} // namespace qvn
