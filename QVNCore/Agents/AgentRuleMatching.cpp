/*
 * Decides which rule or declaration steers a session, purely from what the caller passes in, and
 * keeps no state. Both lookups go from the most specific source to the least and move on only when
 * a source yields nothing, with a shared helper picking one entry from a list. An automatic mode
 * is turned into eco or full in a separate step, so a match still carries the mode as stored.
 */
#include "QVNCore/Agents/AgentRuleMatching.hpp"

#include "QVNCore/Agents/AgentProjectPath.hpp"
#include "QVNCore/Support/Characters.hpp"

#include <algorithm>
#include <tuple>

namespace qvn::AgentRuleMatching {
namespace {

// The first candidate for which `better` says a later one is not strictly
// better stays chosen.
template <class Item, class Accept, class Better>
const Item* best(const std::vector<Item>& items, Accept accept, Better better) {
    // Points into the vector, so it is good only while that vector stays unchanged; null means
    // nothing was accepted. With lengths 5, 9, 9 the first 9 is chosen.
    const Item* chosen = nullptr;
    for (const Item& item : items) {
        if (accept(item) && (chosen == nullptr || better(item, *chosen))) chosen = &item;
    }
    return chosen;
}

} // namespace

std::optional<AgentRuleMatch> match(const AgentSession& session, const SessionRules& sessionRules,
                                    const AgentRuleDocument& document) {
    if (const auto own = sessionRules.find(session.id); own != sessionRules.end()) {
        return AgentRuleMatch{AgentRuleTarget::session(session.id), own->second.mode};
    }
    const AgentRule* project = best(
        document.rules,
        [&](const AgentRule& rule) {
            return rule.target == "project" && AgentProjectPath::matches(rule.value, session.projectPath);
        },
        [](const AgentRule& candidate, const AgentRule& chosen) {
            return characterCount(candidate.value) > characterCount(chosen.value);
        });
    // The target carries the rule's own folder, not the session's path, so it names the rule that
    // matched.
    if (project != nullptr) return AgentRuleMatch{AgentRuleTarget::project(project->value), project->mode};
    const std::string_view harness = toString(session.harness);
    const auto rule = std::find_if(document.rules.begin(), document.rules.end(), [&](const AgentRule& candidate) {
        return candidate.target == "harness" && candidate.value == harness;
    });
    if (rule != document.rules.end()) return AgentRuleMatch{AgentRuleTarget::harness(rule->value), rule->mode};
    return std::nullopt;
}

std::optional<AgentIntent> declaration(const AgentSession& session, const std::vector<AgentIntent>& intents) {
    const auto newer = [](const AgentIntent& candidate, const AgentIntent& chosen) {
        return candidate.createdAt > chosen.createdAt;
    };
    const AgentIntent* chosen = best(
        intents, [&](const AgentIntent& intent) { return intent.rootPid == session.rootPid; }, newer);
    if (chosen == nullptr) {
        chosen = best(
            intents,
            [&](const AgentIntent& intent) {
                // Checking that a project is present here is what lets the comparison below
                // dereference it on both sides.
                return intent.project && AgentProjectPath::matches(*intent.project, session.projectPath);
            },
            [](const AgentIntent& candidate, const AgentIntent& current) {
                const std::int64_t candidateLength = characterCount(*candidate.project);
                const std::int64_t currentLength = characterCount(*current.project);
                // Length decides before age: a 12-character folder declared at 100 beats an
                // 8-character one declared at 200.
                if (candidateLength != currentLength) return candidateLength > currentLength;
                return candidate.createdAt > current.createdAt;
            });
    }
    if (chosen == nullptr) {
        const std::string_view harness = toString(session.harness);
        chosen = best(
            intents, [&](const AgentIntent& intent) { return intent.harness == harness; }, newer);
    }
    if (chosen == nullptr) return std::nullopt;
    return *chosen;
}

RuleMode resolve(RuleMode mode, const AgentSession& session, const FrontmostBundle& frontmostBundle) {
    if (mode != RuleMode::automatic) return mode;
    // Without this return, a session with no bundle id would compare equal to an absent frontmost
    // app below and be given full.
    if (!session.sourceBundleId) return RuleMode::eco;
    // An empty function counts as no frontmost app, which ends in eco.
    const std::optional<std::string> front = frontmostBundle ? frontmostBundle() : std::nullopt;
    return front == session.sourceBundleId ? RuleMode::full : RuleMode::eco;
}

std::vector<AgentRule> sortedRules(const SessionRules& sessionRules, const AgentRuleDocument& document) {
    std::vector<AgentRule> rules;
    for (const auto& [id, rule] : sessionRules) rules.push_back(rule);
    rules.insert(rules.end(), document.rules.begin(), document.rules.end());
    // The target is compared as text, so at equal times harness comes before project and project
    // before session. Full ties keep the order of insertion.
    std::stable_sort(rules.begin(), rules.end(), [](const AgentRule& a, const AgentRule& b) {
        return std::tie(a.addedAt, a.target, a.value) < std::tie(b.addedAt, b.target, b.value);
    });
    return rules;
}

} // namespace qvn::AgentRuleMatching
