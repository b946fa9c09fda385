#pragma once
// What the feedback endpoint's answer means: the result to show and whether
// the entry leaves the outbox.

#include "QVNCore/Services/FeedbackSubmitResult.hpp"
#include "QVNCore/Services/FeedbackTransport.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qvn {

struct FeedbackAnswer {
    FeedbackSubmitResult result;
    bool removesEntry = false; // accepted or refused: never sent again
    bool operator==(const FeedbackAnswer&) const = default;
};

// 2xx: sent; 4xx but 429: rejected; anything else, or no HTTP status: queued.
FeedbackAnswer classifyFeedbackAnswer(const HTTPResponse& response);

// From an accepted answer's JSON object: the first of "issueUrl",
// "issue_url", "html_url" that holds a string, else "url"; trimmed, and only
// an https address with a host.
std::optional<std::string> issueAddress(std::string_view body);

// The JSON "error" (else "message") when not empty, else the trimmed body
// when it is UTF-8 and not blank, cut to 200 characters; else "HTTP <status>".
std::string rejectionText(std::string_view body, int status);

} // namespace qvn
