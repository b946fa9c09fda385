/*
 * Builds the controls of one row, with texts, enabled state and action filled in, and the tips
 * card's wording. App and agent rows share one chip builder; they differ in the busy key, the help
 * and the action each chip carries. Freeze and Kill only ask, carrying the sample along for the
 * confirmation, while Unfreeze acts directly. Nothing is kept between calls: the busy set and
 * table width are passed in anew each time.
 */
#include "QuorvaneApp/State/Workload/WorkloadRowActions.hpp"

#include "QuorvaneApp/State/Workload/WorkloadCaptions.hpp"
#include "QuorvaneApp/State/Workload/WorkloadCoreCell.hpp"
#include "QuorvaneApp/State/Workload/WorkloadFrame.hpp"
#include "QVNCore/Workload/Sampler.hpp"

namespace qvn::WorkloadTab {
namespace {

// No mode means Default, here and in the chip helpers below. Boost leaves the switch and is
// answered by the last return, so the function ends with a value on every path.
UIText setModeLabel(std::optional<RuleMode> mode, const std::string& name) {
    if (!mode) return uiKey("Set Default for %1", {name});
    switch (*mode) {
    case RuleMode::full: return uiKey("Set Full for %1", {name});
    case RuleMode::eco: return uiKey("Set Eco for %1", {name});
    case RuleMode::automatic: return uiKey("Set Auto for %1", {name});
    case RuleMode::boost: break;
    }
    return uiKey("Set Boost for %1", {name});
}

UIText appChipHelp(std::optional<RuleMode> mode) {
    if (!mode) return uiKey("Default — no preference. Remove the rule and let macOS schedule the app normally.");
    switch (*mode) {
    case RuleMode::full: return uiKey("Full — use the normal macOS scheduler. macOS cannot pin an app to performance cores.");
    case RuleMode::eco: return uiKey("Eco — bias this app and its helpers to efficiency cores. Cooler and easier on the battery.");
    case RuleMode::automatic: return uiKey("Auto — Eco in the background, Full when in front.");
    case RuleMode::boost: break;
    }
    return uiKey("Boost — Full plus the highest latency and throughput QoS tiers. A stronger hint to the scheduler, still not a P-core pin.");
}

// One chip per mode, then "Default"; `help` and `choose` give what differs.
template <class Help, class Choose>
std::vector<RuleChip> chips(const Row& row, bool enabled, Help help, Choose choose) {
    std::vector<std::optional<RuleMode>> choices;
    for (const RuleMode mode : allCases<RuleMode>()) choices.emplace_back(mode);
    // Default goes last, after the modes in their enum order, and is the empty choice that asks
    // for the rule to be removed.
    choices.emplace_back(std::nullopt);
    std::vector<RuleChip> result;
    for (const auto& choice : choices) {
        // Comparing optionals makes an empty rule equal the empty choice, so Default is lit when
        // the row has no rule. An agent row whose mode comes only from a declaration also lights
        // Default, since agentRow copies only a match into the rule.
        result.push_back({choice ? verbatim(modeTitle(*choice)) : uiKey("Default"), row.rule == choice, help(choice),
                          setModeLabel(choice, row.name), enabled, choose(choice)});
    }
    return result;
}

} // namespace

// The row must have a sample, otherwise value() throws; actionPair checks this before it calls.
WorkloadAction unfreezeAction(const Row& row) {
    const SampledApp& sample = row.sample.value();
    // An agent's sample name is put together from harness and project and names no app, so the
    // pids go along to say what to resume.
    if (row.agent) return Act::Thaw{sample.pids, sample.name};
    return Act::Unfreeze{sample.name};
}

std::optional<ActionPair> actionPair(const Row& row, bool frozenFlag, const std::set<std::string>& busy,
                                     double tableWidth) {
    if (!row.sample) return std::nullopt;
    const SampledApp& sample = *row.sample;
    // At 499 the buttons are 60 and 34 wide, at 500 they are 76 and 44.
    const bool narrow = tableWidth < 500;
    const bool memoryFree = !busy.contains("memory");
    // The check uses the sample's name, which for an agent row is longer than the row name shown
    // in the labels.
    const bool pauseable = Sampler::isPauseable(sample.name);
    const double width = narrow ? 60 : 76;
    // The caller's flag, not the row's own frozen field, picks the button. Unfreeze skips the
    // pauseable check, so a stopped app can be resumed whatever its name, as long as memory is not
    // busy.
    RowButton first =
        frozenFlag
            ? RowButton{uiKey("Unfreeze"), uiKey("Resume %1 and its whole process tree.", {row.name}),
                        uiKey("Unfreeze %1", {row.name}), width, memoryFree, unfreezeAction(row)}
            : RowButton{uiKey("Freeze"),
                        uiKey("Pause %1 and all its child processes. CPU stops; memory stays.", {row.name}),
                        uiKey("Freeze %1", {row.name}), width, memoryFree && pauseable, Act::AskFreeze{sample}};
    RowButton kill{uiKey("Kill"),
                   uiKey("Ask %1 to quit, then force-quit whatever is left after two seconds.", {row.name}),
                   uiKey("Kill %1", {row.name}),
                   narrow ? 34.0 : 44.0,
                   memoryFree && pauseable,
                   Act::AskKill{sample}};
    return ActionPair{std::move(first), std::move(kill)};
}

std::vector<RuleChip> appRuleChips(const Row& row, const std::set<std::string>& busy) {
    const std::string bundleId = row.bundleId.value_or("");
    return chips(row, !busy.contains("rules"), appChipHelp,
                 [&](std::optional<RuleMode> mode) { return appRuleChoice(bundleId, row.name, mode); });
}

std::vector<RuleChip> agentRuleChips(const Row& row, const ViewState& view, const std::set<std::string>& busy) {
    // The chips act on the picked scope, which may be a whole project, while the lit chip still
    // shows this row's own rule.
    const AgentRuleTarget target = row.agent ? ruleTarget(*row.agent, view) : AgentRuleTarget{};
    const auto help = [&](std::optional<RuleMode> mode) {
        if (!mode) return uiKey("Default — no manual preference. An agent declaration still applies if one exists.");
        return verbatim(agentRuleHelp(*mode, row.source));
    };
    return chips(row, !busy.contains("agentRules"), help,
                 [&](std::optional<RuleMode> mode) { return agentRuleChoice(target, mode); });
}

UIText tipsTitle() { return uiKey("New to Workload?"); }

// Every style other than technical gets the friendly wording, as in the guide.
UIText tipsBody(UIWritingStyle style) {
    if (style == UIWritingStyle::technical) {
        return uiKey("The Core column has two parts: the badge is what macOS is doing right now, the buttons are the rule you set. A row that says “follows Orca” is a bare binary — it inherits the rule of the app that launched it. Agent rows are terminal sessions with a Project and a Source app; Auto follows the source app being frontmost. Freeze pauses CPU, not memory. Kill is the only destructive action.");
    }
    return uiKey("The badge says what macOS is doing; the buttons say what you asked for. Freeze pauses an app without closing it, and Kill quits it. A row marked agent is a Claude Code, Codex or OpenCode session; Project is its folder and Source is the app that launched it. Open the ? guide for a picture-and-legend version.");
}

} // namespace qvn::WorkloadTab
