#pragma once
// A rule that pins the scheduling mode of coding-agent sessions: one
// session, every session inside a project folder, or every session of a
// harness.

#include "QVNCore/Support/EnumTexts.hpp"
#include "QVNCore/Workload/RuleMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstdint>
#include <string>

namespace qvn {

struct AgentRuleTarget {
    enum class Kind { session, project, harness };

    Kind kind = Kind::session;
    // The session id, the canonical project folder, or the lower-case
    // harness name.
    std::string value;

    static AgentRuleTarget session(std::string id) { return {Kind::session, std::move(id)}; }
    static AgentRuleTarget project(std::string folder) { return {Kind::project, std::move(folder)}; }
    static AgentRuleTarget harness(std::string name) { return {Kind::harness, std::move(name)}; }

    auto operator<=>(const AgentRuleTarget&) const = default;
};

template <>
struct EnumTexts<AgentRuleTarget::Kind> {
    static constexpr std::array<EnumText<AgentRuleTarget::Kind>, 3> cases{{
        {AgentRuleTarget::Kind::session, "session"},
        {AgentRuleTarget::Kind::project, "project"},
        {AgentRuleTarget::Kind::harness, "harness"},
    }};
};

struct AgentRule {
    std::string target; // the stored text of the target's kind
    std::string value;
    RuleMode mode = RuleMode::full;
    std::int64_t addedAt = 0; // milliseconds since 1970; kept when the mode changes

    bool operator==(const AgentRule&) const = default;

    // The plain keyed form; decoding needs all four keys and throws
    // JsonError.
    friend void to_json(nlohmann::json& json, const AgentRule& rule);
    friend void from_json(const nlohmann::json& json, AgentRule& rule);
};

} // namespace qvn
