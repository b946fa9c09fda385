/*
 * Converts one rule to and from a JSON object with four keys, checking the kinds of the members
 * and the mode but not whether the target text is a known one.
 */
#include "QVNCore/Agents/AgentRule.hpp"

#include "QVNCore/Support/JsonMembers.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
void to_json(nlohmann::json& json, const AgentRule& rule) {
    json = {{"target", rule.target}, {"value", rule.value}, {"mode", toString(rule.mode)}, {"addedAt", rule.addedAt}};
}

void from_json(const nlohmann::json& json, AgentRule& rule) {
    if (!json.is_object()) throw JsonError("an agent rule is not an object");
    const auto mode = parseEnum<RuleMode>(requiredMember(optionalString(json, "mode"), "mode"));
    if (!mode) throwWrongKind("mode", "a scheduling mode");
    // The whole new rule is built before it is assigned, so a throw leaves the old one intact.
    rule = AgentRule{requiredMember(optionalString(json, "target"), "target"),
                     requiredMember(optionalString(json, "value"), "value"), *mode,
                     requiredMember(optionalInteger<std::int64_t>(json, "addedAt"), "addedAt")};
}

} // namespace qvn
