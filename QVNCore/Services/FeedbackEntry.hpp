#pragma once
// One feedback report, as it is sent to the feedback endpoint and kept in
// the outbox until the endpoint accepts or refuses it. Both use the one
// compact JSON form below: sorted keys, no added white space, "createdAt" as
// "2026-05-04T09:30:00Z", no "email" key without an address.

#include "QVNCore/Services/FeedbackCategory.hpp"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qvn {

struct FeedbackEntry {
    std::string id; // equal ids are the same entry
    double createdAt = 0; // seconds since 1970; stored in whole seconds
    FeedbackCategory category = FeedbackCategory::bug;
    std::string message;
    std::optional<std::string> email;
    std::map<std::string, std::string> diagnostics; // empty when none were sent

    bool operator==(const FeedbackEntry&) const = default;
};

void to_json(nlohmann::json& json, const FeedbackEntry& entry);
// Needs "id", "createdAt" (the exact form above), "category" (a stored
// text), "message" and "diagnostics" (strings only); throws JsonError
// otherwise. Unknown keys are dropped.
void from_json(const nlohmann::json& json, FeedbackEntry& entry);

std::string encodeFeedbackEntry(const FeedbackEntry& entry);
// Throws JsonError.
FeedbackEntry decodeFeedbackEntry(std::string_view text);

} // namespace qvn
