#pragma once
// The project and harness rules as "agent-rules.json" keeps them. Session
// rules are never written: a session ends with its process tree.

#include "QVNCore/Agents/AgentRule.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qvn {

struct AgentRuleDocument {
    int version = 1;
    std::vector<AgentRule> rules; // document order decides ties in matching

    // Far beyond any real document, as for app rules: a value is a session
    // id, a harness or a folder, whose path has at most 4 096 bytes. The
    // value bound counts bytes as the file writes them (jsonStringBytes).
    static constexpr std::size_t maxRules = 1000;
    static constexpr std::size_t maxValueBytes = 4096;

    // The target texts the file holds.
    static constexpr std::array<std::string_view, 2> persistedTargets{"project", "harness"};
    static bool isPersisted(std::string_view target);

    // What a load found: `unusable` when the file exists but is not a rules
    // object (unreadable, malformed, another shape, an element that is not an
    // object), so that a save would write over something the user may want.
    struct Loaded;

    // Never fails: whatever cannot be read gives no rules. Elements are read
    // leniently one by one; a later element for the same target and value
    // takes the earlier one's place.
    static AgentRuleDocument load(const StateLocation& location);
    static Loaded loadReporting(const StateLocation& location);

    // Only the persisted targets, pretty-printed with sorted keys, version 1,
    // replacing the file atomically; creates the folder. Throws the error met.
    void save(const StateLocation& location) const;

    bool operator==(const AgentRuleDocument&) const = default;
};

struct AgentRuleDocument::Loaded {
    AgentRuleDocument document;
    bool unusable = false;
};

} // namespace qvn
