/*
 * Merges sampled apps, stored rules and agent sessions into the table's rows, then filters, sorts
 * and interprets them. Rows come out as apps and ruled apps by bundle identifier, then bare
 * binaries, then agent sessions; visibleRows applies the query and the chosen sort afterwards. A
 * row's own rule and the rule in effect can differ, because agents may have a declaration and
 * binaries follow their launcher. RowCache keeps inputs and rows together in one shared delivery
 * and recycles an old one when nobody else holds it.
 */
#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"

#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QVNCore/Support/Text.hpp"
#include "QVNCore/Support/UnicodeText.hpp"
#include "QVNCore/Workload/WorkloadOrdering.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

namespace qvn::WorkloadTab {
namespace {

// Every field of the row, written over in place: a row written again keeps
// the room of its texts and lists.
void fillSampledRow(Row& row, const SampledApp& app) {
    // The id is left to the caller, because apps and binaries form it differently.
    row.name = app.name;
    row.kind = app.kind;
    // The resets matter because a reused row may have been an agent or a ruled app before. The
    // caller sets bundle identifier and rule after this call, never before it.
    row.bundleId.reset();
    row.running = true;
    row.memMB = app.memMB;
    row.memPercent = app.memPercent;
    row.cpu = app.cpu;
    row.processCount = app.processCount;
    row.liveCore = app.core;
    row.frozen = app.frozen;
    row.partial = app.partial;
    row.origins = app.origins;
    row.rule.reset();
    row.sample = app;
    row.agent.reset();
    row.project.reset();
    row.source.reset();
}

// For a rule whose app is not in the sample. The row gets no sample, so actionPair offers no
// buttons for it.
Row ruledRow(const RulesState::Row& rule) {
    Row row;
    row.id = rule.bundleId;
    row.name = rule.name;
    row.kind = "app";
    row.bundleId = rule.bundleId;
    row.running = false;
    row.rule = rule.mode;
    return row;
}

// For every sampled pid, the first app in sample order that holds it.
using PidOwners = std::unordered_map<pid_t, const SampledApp*>;

PidOwners pidOwners(const std::optional<SampleSnapshot>& memory) {
    PidOwners owners;
    if (!memory) return owners;
    for (const SampledApp& app : memory->apps) {
        // try_emplace keeps an existing entry, which is what makes the first app win. The pointers
        // lead into the snapshot's list, so it must not change while the map is in use.
        for (const pid_t pid : app.pids) owners.try_emplace(pid, &app);
    }
    return owners;
}

// The first sampled app, in sample order, that holds one of the session's
// pids: of the pids' first owners, the earliest.
const SampledApp* overlappingApp(const AgentSession& session, const PidOwners& owners) {
    const SampledApp* first = nullptr;
    for (const pid_t pid : session.pids) {
        const auto owner = owners.find(pid);
        // Both pointers lead into the same list, so the lower address is the earlier app. For pids
        // 30 and 12 owned by the fifth and second app, the second is returned.
        if (owner != owners.end() && (!first || owner->second < first)) first = owner->second;
    }
    return first;
}

double percentOfRAM(std::int64_t megabytes, const std::optional<SampleSnapshot>& memory) {
    const std::int64_t total = memory ? memory->system.totalRAMMB : 0;
    if (total < 1) return 0;
    // Multiplying by 1000 before rounding keeps one decimal: 1500 of 16384 MB gives 91.55, rounds
    // to 92 and returns 9.2.
    return std::round(static_cast<double>(megabytes) / static_cast<double>(total) * 1000.0) / 10.0;
}

Row agentRow(const AgentRulesState::SessionRow& entry, const Inputs& inputs, const PidOwners& owners) {
    const AgentSession& session = entry.session;
    const SampledApp* overlap = overlappingApp(session, owners);
    const std::string harness(displayName(session.harness));

    SampledApp sample;
    // This joined name is what the frozen names are searched for below and what Thaw later
    // carries, so its form must stay the same in all of them.
    sample.name = harness + " \u00B7 " + session.projectName;
    sample.kind = "bin";
    sample.memMB = session.memoryMB;
    sample.memPercent = percentOfRAM(session.memoryMB, inputs.memory);
    sample.processCount = static_cast<std::int64_t>(session.pids.size());
    sample.pids = session.pids;
    // A session counts as frozen if it is listed by its own name or if the app that shares its
    // pids is frozen.
    sample.frozen = std::find(inputs.frozenNames.begin(), inputs.frozenNames.end(), sample.name) !=
                        inputs.frozenNames.end() ||
                    (overlap && overlap->frozen);
    sample.partial = overlap && overlap->partial;
    sample.core = overlap ? overlap->core : "unknown";

    Row row;
    row.id = "agent:" + session.id;
    row.name = harness;
    row.kind = "agent";
    row.memMB = session.memoryMB;
    row.memPercent = sample.memPercent;
    row.processCount = sample.processCount;
    if (overlap) row.liveCore = overlap->core;
    row.frozen = sample.frozen;
    row.partial = sample.partial;
    // Only a match becomes the row's rule; a declaration is left out here and taken up by
    // effectiveRule.
    if (entry.match) row.rule = entry.match->mode;
    row.sample = std::move(sample);
    row.agent = session;
    row.project = session.projectName;
    row.source = session.sourceName;
    return row;
}

// The origin must already be in lower case; only the candidate is lowered here. Either may be the
// prefix, so "code" meets "Code Helper" and "iterm2" meets "iTerm".
bool namesMeet(const std::string& origin, const std::string& candidate) {
    const std::string a = lowercased(candidate);
    // An empty string is a prefix of everything, so without this test it would match the first
    // candidate.
    if (origin.empty() || a.empty()) return false;
    return a.starts_with(origin) || origin.starts_with(a);
}

} // namespace

std::string PendingAction::id() const {
    return (kind == Kind::freeze ? "freeze:" : "kill:") + app.name;
}

std::optional<RuleMode> storedRule(const RulesState& rulesState, const std::string& bundleId) {
    for (const RulesState::Row& rule : rulesState.rules) {
        if (rule.bundleId == bundleId) return rule.mode;
    }
    return std::nullopt;
}

void rows(const Inputs& inputs, std::vector<Row>& into) {
    // App rows go in bundle identifier order: of one identifier, the last
    // sampled app, ruled by the last rule, else a row of the first rule.
    struct Keyed {
        // A view into the inputs, valid only during this call.
        std::string_view bundleId;
        const SampledApp* app;
        const RulesState::Row* rule;
    };
    std::vector<Keyed> keyed;
    std::vector<const SampledApp*> binaries;
    if (inputs.memory) {
        for (const SampledApp& app : inputs.memory->apps) {
            // An empty identifier counts as none, so such an app is listed as a binary.
            if (app.bundleId && !app.bundleId->empty()) {
                keyed.push_back({*app.bundleId, &app, nullptr});
            } else {
                binaries.push_back(&app);
            }
        }
    }
    // Rules are added after the apps and the sort is stable, so within one identifier the apps
    // come first and the rules last, each in their given order.
    for (const RulesState::Row& rule : inputs.rulesState.rules) keyed.push_back({rule.bundleId, nullptr, &rule});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.bundleId < b.bundleId; });

    const bool agents = inputs.agentNativeRules && !inputs.agentRulesState.sessions.empty();
    std::size_t count = 0;
    // Hands out the rows already in the list before growing it. Growing can move the list, so a
    // returned reference holds only until the next call.
    const auto next = [&]() -> Row& {
        if (count == into.size()) into.emplace_back();
        return into[count++];
    };
    for (auto group = keyed.begin(); group != keyed.end();) {
        const auto end = std::find_if(group, keyed.end(),
                                      [&](const Keyed& entry) { return entry.bundleId != group->bundleId; });
        // Searches the group backwards. If it has no app, the result's base is the group's start,
        // which is the test used below.
        const auto lastApp = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(group),
                                          [](const Keyed& entry) { return entry.app != nullptr; });
        const auto firstRule = std::find_if(group, end, [](const Keyed& entry) { return entry.rule != nullptr; });
        Row& row = next();
        if (lastApp.base() != group) {
            const SampledApp& app = *lastApp->app;
            fillSampledRow(row, app);
            row.id = *app.bundleId;
            row.bundleId = app.bundleId;
            // With apps A1, A2 and rules R1, R2 in one group, A2 fills the row and the group's
            // last entry, R2, rules it.
            if (firstRule != end) row.rule = std::prev(end)->rule->mode;
        } else {
            // A group is never empty, so one without an app has a rule to read here.
            row = ruledRow(*firstRule->rule);
        }
        group = end;
    }
    for (const SampledApp* app : binaries) {
        Row& row = next();
        fillSampledRow(row, *app);
        // Gives for example "bin:node:412", with the first pid telling apart binaries of the same
        // name.
        row.id.assign("bin:").append(app->name).append(":");
        row.id.append(app->pids.empty() ? "0" : decimalText(app->pids.front()));
    }
    if (agents) {
        const PidOwners owners = pidOwners(inputs.memory);
        for (const auto& entry : inputs.agentRulesState.sessions) next() = agentRow(entry, inputs, owners);
    }
    // Drops rows left over from an earlier, longer list.
    into.erase(into.begin() + static_cast<std::ptrdiff_t>(count), into.end());
}

std::vector<Row> rows(const Inputs& inputs) {
    std::vector<Row> result;
    rows(inputs, result);
    return result;
}

bool matches(const Row& row, std::string_view query) {
    if (query.empty()) return true;
    const auto contains = [&](const std::optional<std::string>& field) {
        return field && containsIgnoringCase(*field, query);
    };
    return containsIgnoringCase(row.name, query) || contains(row.bundleId) || contains(row.project) ||
           contains(row.source);
}

// The pointers lead into the given rows, which must outlive the result and stay unchanged.
std::vector<const Row*> visibleRows(const std::vector<Row>& rows, const Inputs& inputs, const ViewState& view) {
    // Each kept row's rule is found once, not once per comparison.
    struct Kept {
        const Row* row;
        std::optional<RuleMode> rule;
    };
    std::vector<Kept> kept;
    for (const Row& row : rows) {
        if (matches(row, view.query)) kept.push_back({&row, effectiveRule(row, inputs)});
    }
    kept = WorkloadOrdering::sorted(
        std::move(kept), view.sort, [](const Kept& entry) -> const std::string& { return entry.row->name; },
        [](const Kept& entry) { return entry.row->memMB; }, [](const Kept& entry) { return entry.row->cpu; },
        [](const Kept& entry) { return entry.rule; });
    std::vector<const Row*> ordered;
    ordered.reserve(kept.size());
    for (const Kept& entry : kept) ordered.push_back(entry.row);
    return ordered;
}

// For an agent, a matching rule beats a declaration, and both are read from the current state by
// session id. Other rows use their own rule first, then the launcher's.
std::optional<RuleMode> effectiveRule(const Row& row, const Inputs& inputs) {
    if (row.agent) {
        const auto* entry = sessionRow(row, inputs.agentRulesState);
        if (!entry) return std::nullopt;
        if (entry->match) return entry->match->mode;
        if (entry->declaration) return entry->declaration->mode;
        return std::nullopt;
    }
    if (row.rule) return row.rule;
    const auto launcher = launcherApp(row, inputs);
    if (!launcher) return std::nullopt;
    return storedRule(inputs.rulesState, launcher->bundleId);
}

std::optional<LauncherApp> launcherApp(const Row& row, const Inputs& inputs) {
    if (row.origins.empty()) return std::nullopt;
    const std::string origin = lowercased(row.origins.front().name);
    // Running apps are tried before the rules, which still allow a launcher that is not running to
    // be found. Only the first origin is considered.
    for (const RunningApp& app : inputs.runningApps) {
        if (namesMeet(origin, app.name)) return LauncherApp{app.bundleId, app.name};
    }
    for (const RulesState::Row& rule : inputs.rulesState.rules) {
        if (namesMeet(origin, rule.name)) return LauncherApp{rule.bundleId, rule.name};
    }
    return std::nullopt;
}

// The pointer leads into the given state, and is null when the row is no agent or its session has
// ended.
const AgentRulesState::SessionRow* sessionRow(const Row& row, const AgentRulesState& state) {
    if (!row.agent) return nullptr;
    const auto found = std::find_if(state.sessions.begin(), state.sessions.end(),
                                    [&](const auto& entry) { return entry.session.id == row.agent->id; });
    return found == state.sessions.end() ? nullptr : &*found;
}

bool showsAgentColumns(const Inputs& inputs, double tableWidth) {
    return tableWidth >= 960 && inputs.agentNativeRules && !inputs.agentRulesState.sessions.empty();
}

TaskStatePill taskStatePill(AgentTaskState state) {
    switch (state) {
    case AgentTaskState::running: return {titleKey(state), palette::teal};
    case AgentTaskState::waitingUser: return {titleKey(state), palette::amber};
    case AgentTaskState::waitingResource: return {titleKey(state), palette::orange};
    case AgentTaskState::finished: break;
    }
    return {titleKey(state), palette::slate};
}

void RowCache::deliver(Inputs inputs) {
    // A count of one means only the cache still holds the spare, so its rows can be overwritten.
    // If a reader holds it, or there is none yet, a new delivery is made.
    std::shared_ptr<Delivery> next = spare_.use_count() == 1 ? std::move(spare_) : std::make_shared<Delivery>();
    next->inputs = std::move(inputs);
    // The inputs must be in place first, since the rows are built from the delivery's own copy.
    WorkloadTab::rows(next->inputs, next->rows);
    // The outgoing delivery becomes the spare, so with no readers the third call writes into the
    // first one's storage again.
    spare_ = std::move(delivery_);
    delivery_ = std::move(next);
}

} // namespace qvn::WorkloadTab
