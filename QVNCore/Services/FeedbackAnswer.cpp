/*
 * Decides from the feedback endpoint's answer what to show and whether the entry is finished. The
 * status alone picks between sent, rejected and queued; the body only supplies the issue address
 * or the reason text. A body that is not a JSON object never changes that choice: it yields no
 * address, or its plain text as the reason.
 */
#include "QVNCore/Services/FeedbackAnswer.hpp"

#include "QVNCore/Services/WebAddress.hpp"
#include "QVNCore/Support/Characters.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/Text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace qvn {
namespace {

constexpr std::int64_t kMostRejectionCharacters = 200;

// Broken JSON, arrays and bare values all give nothing, so callers handle one failure case.
std::optional<nlohmann::json> jsonObject(std::string_view body) {
    try {
        nlohmann::json value = parseJson(body);
        if (value.is_object()) return value;
    } catch (const JsonError&) {
    }
    return std::nullopt;
}

// The member's text, when it holds a string.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string lowercasedAscii(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for the negative values that
    // non-ASCII bytes have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isSecureWebAddress(const std::string& text) {
    const auto address = parseWebAddress(text);
    return address && lowercasedAscii(address->scheme) == "https" && !address->host.empty();
}

} // namespace

FeedbackAnswer classifyFeedbackAnswer(const HTTPResponse& response) {
    if (!response.status) return {FeedbackSubmitResult::queued(), false};
    const int status = *response.status;
    if (status >= 200 && status <= 299) return {FeedbackSubmitResult::sent(issueAddress(response.body)), true};
    // 404 is rejected and its entry removed, while 429 falls through with 503 to queued and its
    // entry stays.
    if (status >= 400 && status <= 499 && status != 429) {
        return {FeedbackSubmitResult::rejected(rejectionText(response.body, status)), true};
    }
    return {FeedbackSubmitResult::queued(), false};
}

std::optional<std::string> issueAddress(std::string_view body) {
    const auto object = jsonObject(body);
    if (!object) return std::nullopt;
    std::optional<std::string> candidate;
    for (const char* key : {"issueUrl", "issue_url", "html_url", "url"}) {
        candidate = stringMember(*object, key);
        // The first key that holds a string settles the choice: if that string is no https
        // address, the later keys are not tried.
        if (candidate) break;
    }
    if (!candidate) return std::nullopt;
    std::string address = trimWhitespaceAndNewlines(*candidate);
    if (!isSecureWebAddress(address)) return std::nullopt;
    return address;
}

std::string rejectionText(std::string_view body, int status) {
    if (const auto object = jsonObject(body)) {
        auto reason = stringMember(*object, "error");
        // Only an absent or non-string "error" leads to "message". An empty "error" string skips
        // it, and the raw body text below is used instead.
        if (!reason) reason = stringMember(*object, "message");
        if (reason && !reason->empty()) return leadingCharacters(*reason, kMostRejectionCharacters);
    }
    if (isValidUtf8(body)) {
        const std::string trimmed = trimWhitespaceAndNewlines(body);
        if (!trimmed.empty()) return leadingCharacters(trimmed, kMostRejectionCharacters);
    }
    return "HTTP " + decimalText(status);
}

} // namespace qvn
