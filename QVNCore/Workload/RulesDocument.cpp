/*
 * Converts between the rules in memory and their JSON file. Reading is strict about the outer
 * shape, which throws, and lenient about single members, which are skipped or given defaults.
 * load() is read() with that error turned into an empty document.
 */
#include "QVNCore/Workload/RulesDocument.hpp"

#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/SetAside.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <system_error>

namespace qvn {
namespace {

// The "rules" object of the file's bytes; JsonError when there is none.
nlohmann::json rulesObject(const std::string& bytes) {
    const nlohmann::json json = parseJson(bytes);
    if (!json.is_object()) throw JsonError("the file does not hold a JSON object");
    const auto rules = json.find("rules");
    if (rules == json.end() || !rules->is_object()) throw JsonError("\"rules\" is missing or not an object");
    return *rules;
}

std::optional<AppRule> ruleFrom(const std::string& bundleId, const nlohmann::json& member) {
    // Only a known mode is required; a missing or mistyped name falls back to the bundle
    // identifier and a missing date to 0.
    if (!member.is_object()) return std::nullopt;
    const auto mode = member.find("mode");
    if (mode == member.end() || !mode->is_string()) return std::nullopt;
    const auto parsed = parseEnum<RuleMode>(mode->get<std::string>());
    if (!parsed) return std::nullopt;

    AppRule rule{*parsed, bundleId, 0};
    const auto name = member.find("name");
    if (name != member.end() && name->is_string()) rule.name = name->get<std::string>();
    const auto addedAt = member.find("addedAt");
    if (addedAt != member.end()) rule.addedAt = truncatedInteger<std::int64_t>(*addedAt).value_or(0);
    return rule;
}

} // namespace

RulesDocument RulesDocument::load(const StateLocation& location) {
    try {
        return read(location);
    } catch (const JsonError&) {
        return {};
    }
}

RulesDocument RulesDocument::read(const StateLocation& location) {
    RulesDocument document;
    const std::optional<std::string> bytes = readStoreFile(location, "rules");
    // No bytes means no rules yet, which is not an error.
    if (!bytes) return document;
    const nlohmann::json rules = rulesObject(*bytes);
    for (const auto& [bundleId, member] : rules.items()) {
        if (auto rule = ruleFrom(bundleId, member)) document.rules.emplace(bundleId, std::move(*rule));
    }
    return document;
}

void RulesDocument::save(const StateLocation& location) const {
    // Must start as an object: a default json value is null, and with no rules the file would then
    // hold "rules": null, which rulesObject() refuses.
    nlohmann::json rulesJson = nlohmann::json::object();
    for (const auto& [bundleId, rule] : rules) {
        // The braced pairs become a JSON object because each one starts with a string.
        rulesJson[bundleId] = {{"mode", toString(rule.mode)}, {"name", rule.name}, {"addedAt", rule.addedAt}};
    }
    const nlohmann::json json = {{"version", 1}, {"rules", rulesJson}};
    saveStateFile(location, toPrettyJson(json));
}

} // namespace qvn
