/*
 * Converts a feedback entry to and from JSON through the to_json and from_json hooks, which
 * nlohmann finds by argument type. Encoding goes from entry to JSON value to compact text;
 * decoding parses the text, then checks and converts one member after another, and a failure
 * leaves as an exception. The outbox relies on the same hooks for its array, so a change here
 * alters both what is sent and what is stored.
 */
#include "QVNCore/Services/FeedbackEntry.hpp"

#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/JsonMembers.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

// An empty object is valid and gives an empty map, while a missing one throws. A single value that
// is not a string rejects the whole entry.
std::map<std::string, std::string> readDiagnostics(const nlohmann::json& json) {
    const nlohmann::json* value = presentMember(json, "diagnostics");
    if (value == nullptr) throw JsonError("\"diagnostics\" is missing");
    if (!value->is_object()) throwWrongKind("diagnostics", "an object of strings");
    std::map<std::string, std::string> diagnostics;
    for (const auto& [key, text] : value->items()) {
        if (!text.is_string()) throwWrongKind("diagnostics", "an object of strings");
        diagnostics.emplace(key, text.get<std::string>());
    }
    return diagnostics;
}

} // namespace

void to_json(nlohmann::json& json, const FeedbackEntry& entry) {
    // The time is written in whole seconds, so an entry with a fraction in createdAt does not
    // compare equal to its decoded copy.
    json = nlohmann::json{{"id", entry.id},
                          {"createdAt", formatIso8601(entry.createdAt)},
                          {"category", std::string(toString(entry.category))},
                          {"message", entry.message},
                          {"diagnostics", entry.diagnostics}};
    if (entry.email) json["email"] = *entry.email;
}

void from_json(const nlohmann::json& json, FeedbackEntry& entry) {
    if (!json.is_object()) throw JsonError("a feedback entry is not an object");
    // Filled apart from the caller's entry and moved over at the end, so a throw halfway leaves
    // that entry untouched.
    FeedbackEntry read;
    read.id = requireMember(optionalString(json, "id"), "id");
    const auto createdAt = parseIso8601(requireMember(optionalString(json, "createdAt"), "createdAt"));
    if (!createdAt) throwWrongKind("createdAt", "an ISO 8601 date in whole seconds");
    read.createdAt = *createdAt;
    const auto category = parseEnum<FeedbackCategory>(requireMember(optionalString(json, "category"), "category"));
    if (!category) throwWrongKind("category", "a feedback category");
    read.category = *category;
    read.message = requireMember(optionalString(json, "message"), "message");
    // The one member that may be absent, hence no requireMember around it.
    read.email = optionalString(json, "email");
    read.diagnostics = readDiagnostics(json);
    entry = std::move(read);
}

std::string encodeFeedbackEntry(const FeedbackEntry& entry) { return toCompactJson(nlohmann::json(entry)); }

FeedbackEntry decodeFeedbackEntry(std::string_view text) { return parseJson(text).get<FeedbackEntry>(); }

} // namespace qvn
