/*
 * Loads and saves the rules file, keeping one rule for each pair of target and value.
 * loadReporting first judges the overall shape, then passes the elements to ruleFrom, which checks
 * and normalises them, and drops those that fail. load is the same without the report.
 */
#include "QVNCore/Agents/AgentRuleDocument.hpp"

#include "QVNCore/Agents/AgentProjectPath.hpp"
#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/UnicodeText.hpp"
#include "QVNCore/Support/SetAside.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <utility>

namespace qvn {
namespace {

// The pointer leads into the element given and is valid only as long as that element.
const nlohmann::json* stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return &*found;
}

std::optional<AgentRule> ruleFrom(const nlohmann::json& element) {
    if (element.empty()) return std::nullopt;
    const nlohmann::json* target = stringMember(element, "target");
    if (target == nullptr || !AgentRuleDocument::isPersisted(target->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    const nlohmann::json* value = stringMember(element, "value");
    const nlohmann::json* modeText = stringMember(element, "mode");
    if (value == nullptr || modeText == nullptr) return std::nullopt;
    const auto mode = parseEnum<RuleMode>(modeText->get_ref<const std::string&>());
    if (!mode) return std::nullopt;

    AgentRule rule{target->get<std::string>(), value->get<std::string>(), *mode, 0};
    // Only project and harness get past isPersisted, so the other branch is the harness.
    // Normalising here, before the duplicate check, makes "Codex" and "codex" one rule.
    rule.value = rule.target == "project" ? AgentProjectPath::canonical(rule.value) : lowercased(rule.value);
    if (rule.value.empty()) return std::nullopt;
    const auto addedAt = element.find("addedAt");
    // A missing or unreadable time becomes 0 and does not cost the rule.
    if (addedAt != element.end()) rule.addedAt = truncatedInteger<std::int64_t>(*addedAt).value_or(0);
    return rule;
}

} // namespace

bool AgentRuleDocument::isPersisted(std::string_view target) {
    return std::find(persistedTargets.begin(), persistedTargets.end(), target) != persistedTargets.end();
}

AgentRuleDocument AgentRuleDocument::load(const StateLocation& location) {
    return loadReporting(location).document;
}

AgentRuleDocument::Loaded AgentRuleDocument::loadReporting(const StateLocation& location) {
    const std::optional<std::string> bytes = readStoreFile(location, "agent rules");
    if (!bytes) return {};
    nlohmann::json json;
    try {
        json = parseJson(*bytes);
    } catch (const std::exception&) {
        return {{}, true};
    }
    if (!json.is_object() || json.empty()) return {{}, true};
    const auto elements = json.find("rules");
    // One element that is not an object makes the whole file unusable, whereas an object with bad
    // members is only skipped below. An empty array is a usable file without rules.
    if (elements == json.end() || !elements->is_array() ||
        !std::all_of(elements->begin(), elements->end(), [](const auto& element) { return element.is_object(); })) {
        return {{}, true};
    }

    Loaded loaded;
    // Maps target and value to the rule's index in the vector.
    std::map<std::pair<std::string, std::string>, std::size_t> positions;
    for (const nlohmann::json& element : *elements) {
        std::optional<AgentRule> rule = ruleFrom(element);
        if (!rule) continue;
        // The current size is the index that push_back will fill if the key is new. For a known
        // key the old index is kept, so A, B, A' ends as A', B and the order that decides ties is
        // preserved.
        const auto [position, fresh] = positions.try_emplace({rule->target, rule->value}, loaded.document.rules.size());
        if (fresh) {
            loaded.document.rules.push_back(std::move(*rule));
        } else {
            loaded.document.rules[position->second] = std::move(*rule);
        }
    }
    return loaded;
}

void AgentRuleDocument::save(const StateLocation& location) const {
    nlohmann::json persisted = nlohmann::json::array();
    for (const AgentRule& rule : rules) {
        // Session rules may stand in the vector in memory; they are left out here and are not
        // removed from it.
        if (isPersisted(rule.target)) persisted.push_back(rule);
    }
    // The library turns a braced list into an object when each entry is a pair that starts with a
    // string, as both are here.
    const nlohmann::json json = {{"version", 1}, {"rules", std::move(persisted)}};
    saveStateFile(location, toPrettyJson(json));
}

} // namespace qvn
