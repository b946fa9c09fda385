/*
 * Composes the explanatory texts and the badge colour of a Workload row from the row's own data.
 * The helpers fall back to a general wording where origins, a source or a bundle identifier are
 * missing. Where several origins exist, the short captions name the first, and originsHelp lists
 * them all in the order the row holds them.
 */
#include "QuorvaneApp/State/Workload/WorkloadCaptions.hpp"

#include "QVNCore/Support/Text.hpp"

namespace qvn::WorkloadTab {
namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes only between parts, so one part stands alone and an empty list gives
        // an empty text.
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

} // namespace

std::string launcherCaption(const Row& row) {
    if (row.origins.empty()) return "";
    const ProcessOrigin& first = row.origins.front();
    // Counts the origins beyond the first: three origins give " +2", a single one gives nothing.
    const std::string suffix =
        row.origins.size() == 1 ? "" : " +" + decimalText(static_cast<std::int64_t>(row.origins.size() - 1));
    // The chain's front is left out when it is missing or repeats the origin's name. With front
    // "A", name "B" and three origins the caption is "via A · B +2"; with front "B" it is "via B
    // +2".
    if (first.chain.empty() || first.chain.front() == first.name) return "via " + first.name + suffix;
    return "via " + first.chain.front() + " \u00B7 " + first.name + suffix;
}

std::string originsHelp(const Row& row) {
    std::vector<std::string> blocks;
    for (const ProcessOrigin& origin : row.origins) {
        std::string block = origin.name + " \u00D7" + decimalText(origin.count);
        const std::string chain = joined(origin.chain, " \u2190 ");
        // An origin without a chain keeps just its count line, with no empty line below it.
        if (!chain.empty()) block += "\n" + chain;
        blocks.push_back(std::move(block));
    }
    return joined(blocks, "\n\n");
}

std::string captionHelp(const Row& row) {
    // The agent test comes first, so an agent row shows its session's details whatever its kind or
    // bundle.
    if (row.agent) {
        const AgentSession& session = *row.agent;
        return (session.projectPath.empty() ? "no working directory" : session.projectPath) + "\nLaunched by " +
               row.source.value_or("launchd") + "\nRoot pid " + decimalText(session.rootPid);
    }
    if (row.kind == "bin") return originsHelp(row);
    return row.bundleId.value_or("");
}

Srgb liveCoreColor(const std::optional<std::string>& liveCore) {
    // An empty optional equals no string, so a missing value falls through to slate.
    if (liveCore == "eco") return palette::teal;
    if (liveCore == "partial") return palette::orange;
    return palette::slate;
}

std::string followsLauncherHelp(const Row& row) {
    if (row.origins.empty()) return "Core rules target an app bundle; a binary inherits its launcher's rule.";
    return "This binary inherits the core rule of " + row.origins.front().name +
           ". Set the rule on that app in Workload; a bundle rule cannot target a bare binary.";
}

std::string scopeLabel(AgentRuleTarget::Kind scope, AgentHarness harness) {
    switch (scope) {
    case AgentRuleTarget::Kind::session: return "This session";
    case AgentRuleTarget::Kind::project: return "This project";
    // The harness case leaves the switch for the shared return below, which also gives the
    // function a result for a value outside the enumerators.
    case AgentRuleTarget::Kind::harness: break;
    }
    return "All " + std::string(displayName(harness));
}

std::string agentRuleHelp(RuleMode mode, const std::optional<std::string>& source) {
    switch (mode) {
    case RuleMode::full: return "Full \u2014 restore the normal macOS scheduler for this session.";
    case RuleMode::eco: return "Eco \u2014 bias this session and all its workers toward efficiency cores.";
    case RuleMode::automatic:
        // Only this text uses the source; the other modes ignore it.
        return "Auto \u2014 Full while " + source.value_or("the app that launched it") + " is frontmost, Eco otherwise.";
    case RuleMode::boost: break;
    }
    return "Boost \u2014 Full plus the highest QoS tiers for this session. A hint, not a P-core pin.";
}

} // namespace qvn::WorkloadTab
