// The rows of the Workload table from small published states: which rows
// appear, their ids and fields, the query and the three orders.

#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"

#include <gtest/gtest.h>

namespace qvn::WorkloadTab {
namespace {

SampledApp app(std::string name, std::optional<std::string> bundleId, std::int64_t memMB, double cpu,
               std::vector<pid_t> pids = {}) {
    SampledApp sampled;
    sampled.name = std::move(name);
    sampled.bundleId = std::move(bundleId);
    // A missing identifier and an empty one both make a binary: app("blank", "", …) gets "bin"
    // just as app("tool", std::nullopt, …) does.
    sampled.kind = sampled.bundleId && !sampled.bundleId->empty() ? "app" : "bin";
    sampled.memMB = memMB;
    sampled.cpu = cpu;
    sampled.pids = std::move(pids);
    // Each app starts out reading "full"; a test that needs another core reading changes it
    // afterwards through apps.edit().
    sampled.core = "full";
    return sampled;
}

ProcessOrigin origin(std::string name) {
    ProcessOrigin launched;
    launched.name = std::move(name);
    launched.count = 1;
    return launched;
}

// The path is built from the project name, so "shop" lives in "/work/shop". A test that matches a
// project rule has to use that same path.
AgentRulesState::SessionRow session(std::string id, AgentHarness harness, std::string project,
                                    std::vector<pid_t> pids, std::int64_t memoryMB = 0) {
    AgentRulesState::SessionRow entry;
    entry.session.id = std::move(id);
    entry.session.harness = harness;
    entry.session.projectName = project;
    entry.session.projectPath = "/work/" + project;
    entry.session.sourceName = "Terminal";
    entry.session.pids = std::move(pids);
    entry.session.memoryMB = memoryMB;
    return entry;
}

// Giving memory a value is what marks a sample as taken. Tests of the time before the first sample
// start from a plain Inputs instead. The default of 16384 MB is the total that memory percentages
// are worked out against.
Inputs sampled(std::vector<SampledApp> apps, std::int64_t totalRAMMB = 16384) {
    Inputs inputs;
    inputs.memory = SampleSnapshot{};
    inputs.memory->apps = std::move(apps);
    inputs.memory->system.totalRAMMB = totalRAMMB;
    return inputs;
}

// Rules are appended, so the order of the calls is the order of the rules. That matters when one
// identifier has two rules, as with Notes and Notes Later below.
void addRule(Inputs& inputs, std::string bundleId, std::string name, RuleMode mode) {
    inputs.rulesState.rules.push_back({std::move(bundleId), std::move(name), mode, 0});
}

// The result refers into the list passed in, so that list has to outlive it. Callers that pass a
// temporary copy the row or read a field within the same statement. A missing id throws and so
// fails the test with the id in the message.
const Row& byId(const std::vector<Row>& rows, const std::string& id) {
    for (const Row& row : rows) {
        if (row.id == id) return row;
    }
    throw std::runtime_error("no row " + id);
}

std::vector<std::string> ids(const std::vector<Row>& rows) {
    std::vector<std::string> result;
    for (const Row& row : rows) result.push_back(row.id);
    return result;
}

// Visible rows come as pointers, so the full list they were picked from has to stay alive while
// the names are read.
std::vector<std::string> names(const std::vector<const Row*>& rows) {
    std::vector<std::string> result;
    for (const Row* row : rows) result.push_back(row->name);
    return result;
}

// Rows with a bundle identifier come first, including one that exists only through its rule;
// binaries follow in sample order. A binary's id is its name and first pid, so pids 30 and 31 give
// "bin:tool:30", and 0 stands in when there is no pid.
TEST(WorkloadTabRows, SampledAppsBinariesAndRuledApps) {
    Inputs inputs = sampled({app("Mail", "com.example.mail", 300, 1, {10}),
                             app("tool", std::nullopt, 50, 2, {30, 31}),
                             app("blank", "", 40, 0, {40}),
                             app("loose", std::nullopt, 10, 0),
                             app("Mail Helper", "com.example.mail", 200, 3, {11})});
    addRule(inputs, "com.example.mail", "Mail", RuleMode::eco);
    addRule(inputs, "com.example.notes", "Notes", RuleMode::full);
    addRule(inputs, "com.example.notes", "Notes Later", RuleMode::boost);

    const std::vector<Row> all = rows(inputs);
    EXPECT_EQ(ids(all), (std::vector<std::string>{"com.example.mail", "com.example.notes", "bin:tool:30",
                                                  "bin:blank:40", "bin:loose:0"}));
    const Row& mail = byId(all, "com.example.mail");
    EXPECT_EQ(mail.name, "Mail Helper") << "the later group of one bundle identifier wins";
    EXPECT_EQ(mail.rule, RuleMode::eco);
    EXPECT_TRUE(mail.running);
    // The two Mail groups are not merged: the row keeps pid 11 of the later group, and pid 10 of
    // the earlier one is gone.
    EXPECT_EQ(mail.sample->pids, std::vector<pid_t>{11});

    const Row& notes = byId(all, "com.example.notes");
    EXPECT_EQ(notes.name, "Notes") << "the first rule of an identifier makes the row";
    EXPECT_EQ(notes.rule, RuleMode::full);
    EXPECT_FALSE(notes.running);
    // A row made from a rule alone has nothing measured, so these fields must be absent instead of
    // zero.
    EXPECT_FALSE(notes.memMB || notes.cpu || notes.processCount || notes.liveCore || notes.sample);
    // A copy gets the running app, so the rows checked above keep their inputs. The two Notes
    // rules now resolve the other way: full, the first, while the app is not running, and boost,
    // the last, once it is.
    Inputs running = inputs;
    running.memory->apps.push_back(app("Notes", "com.example.notes", 5, 0, {12}));
    EXPECT_EQ(byId(rows(running), "com.example.notes").rule, RuleMode::boost) << "a running app takes the later rule";

    const Row& blank = byId(all, "bin:blank:40");
    EXPECT_EQ(blank.kind, "bin");
    // An empty identifier has to come out as no identifier at all, or unrelated binaries with
    // empty identifiers would share one row.
    EXPECT_FALSE(blank.bundleId);
    EXPECT_FALSE(blank.rule);
}

// The session's pids touch both sampled apps: 202 belongs to Terminal and 201 to node. Terminal is
// sampled first, so the agent row must read "eco" from it and not "partial" from node, although
// 201 comes first in the session's own list.
TEST(WorkloadTabRows, AgentRowsOnlyWithAgentNativeRules) {
    Inputs inputs = sampled({app("Terminal", "com.example.terminal", 100, 5, {100, 202}),
                             app("node", std::nullopt, 80, 5, {201, 300})});
    inputs.memory->apps.edit()[0].core = "eco";
    inputs.memory->apps.edit()[1].core = "partial";
    inputs.memory->apps.edit()[1].partial = true;
    inputs.agentRulesState.sessions = {session("201:1700000000", AgentHarness::codex, "shop", {201, 202}, 1000)};
    inputs.agentRulesState.sessions[0].match = AgentRuleMatch{AgentRuleTarget::project("/work/shop"), RuleMode::eco};
    EXPECT_EQ(rows(inputs).size(), 2u) << "agent-native rules are off";
    // A width of 2000 is far beyond the 960 the columns need, so only the switched-off rules can
    // be hiding them.
    EXPECT_FALSE(showsAgentColumns(inputs, 2000));

    inputs.agentNativeRules = true;
    // The row is copied out, because the list rows() returns here is gone at the end of the
    // statement.
    const Row agent = byId(rows(inputs), "agent:201:1700000000");
    EXPECT_EQ(agent.name, "Codex");
    EXPECT_EQ(agent.kind, "agent");
    EXPECT_EQ(agent.liveCore, "eco") << "from the first sampled app that shares a pid";
    EXPECT_FALSE(agent.partial);
    EXPECT_FALSE(agent.frozen);
    // The rule comes from the session's match; no app rule was added to these inputs.
    EXPECT_EQ(agent.rule, RuleMode::eco);
    // 1000 / 16384 is 6.1035 percent, kept to one decimal as 6.1.
    EXPECT_EQ(agent.memPercent, 6.1) << "1000 of 16384 MB";
    EXPECT_EQ(agent.project, "shop");
    EXPECT_EQ(agent.source, "Terminal");
    // Nothing sampled has this name: the sample is put together from the session, with its pids
    // and their count, so that the row can be acted on like a sampled one. Its kind is "bin"
    // although the row's own kind is "agent".
    ASSERT_TRUE(agent.sample);
    EXPECT_EQ(agent.sample->name, "Codex \u00B7 shop");
    EXPECT_EQ(agent.sample->kind, "bin");
    EXPECT_EQ(agent.sample->pids, (std::vector<pid_t>{201, 202}));
    EXPECT_EQ(agent.sample->core, "eco");
    EXPECT_EQ(agent.sample->processCount, 2);
}

// Memory has no value here. Rule rows and agent rows must still appear, with whatever depends on a
// sample left out or at its fallback: no live core on the row, "unknown" in its sample, and 0
// percent because the total memory is not known.
TEST(WorkloadTabRows, AgentRowsBeforeTheFirstSample) {
    Inputs inputs;
    inputs.agentNativeRules = true;
    addRule(inputs, "com.example.notes", "Notes", RuleMode::full);
    inputs.agentRulesState.sessions = {session("7:1", AgentHarness::claude, "shop", {7}, 500),
                                       session("8:1", AgentHarness::claude, "blog", {8})};
    // A frozen name has to equal the name in the agent's sample, which joins harness and project.
    // Only the blog session matches, so the shop session of the same harness stays unfrozen.
    inputs.frozenNames = {"Claude Code \u00B7 blog"};

    const std::vector<Row> all = rows(inputs);
    EXPECT_EQ(ids(all), (std::vector<std::string>{"com.example.notes", "agent:7:1", "agent:8:1"}));
    const Row& shop = byId(all, "agent:7:1");
    EXPECT_EQ(shop.memPercent, 0.0);
    EXPECT_FALSE(shop.liveCore);
    EXPECT_EQ(shop.sample->core, "unknown");
    EXPECT_FALSE(shop.frozen);
    EXPECT_TRUE(byId(all, "agent:8:1").frozen) << "frozen through the frozen names alone";
}

// Percentages keep one decimal. 5 of 1000 MB is 0.5 exactly, while 1 of 2000 MB is 0.05, halfway
// between two steps, and must become 0.1. A total of 0 has to give 0.0 instead of a division by
// zero. No app is sampled, so front() is the agent row.
TEST(WorkloadTabRows, MemoryPercentRoundsHalvesAwayFromZero) {
    Inputs inputs = sampled({}, 1000);
    inputs.agentNativeRules = true;
    inputs.agentRulesState.sessions = {session("1:1", AgentHarness::opencode, "a", {1}, 5)};
    EXPECT_EQ(rows(inputs).front().memPercent, 0.5);
    inputs.agentRulesState.sessions[0].session.memoryMB = 1;
    inputs.memory->system.totalRAMMB = 2000;
    EXPECT_EQ(rows(inputs).front().memPercent, 0.1) << "0.05 goes up";
    inputs.memory->system.totalRAMMB = 0;
    EXPECT_EQ(rows(inputs).front().memPercent, 0.0);
}

// The search ignores case and looks inside the name, bundle identifier, project and source. The
// row id is left out: "bin:worker" and "12" occur only there and must find nothing.
TEST(WorkloadTabRows, QuerySearchesNamesIdentifiersProjectsAndSources) {
    Row row;
    row.id = "bin:worker:12";
    row.name = "App 9";
    row.bundleId = "org.example.tool";
    row.project = "Shop";
    row.source = "Ghostty";
    struct Case {
        const char* query;
        bool kept;
    };
    for (const Case c : {Case{"", true}, Case{"APP", true}, Case{"ORG.EXAMPLE", true}, Case{"shop", true},
                         Case{"ghost", true}, Case{" ", true}, Case{"bin:worker", false}, Case{"12", false}}) {
        EXPECT_EQ(matches(row, c.query), c.kept) << "'" << c.query << "'";
    }
    // The blank query matched above through the space in "App 9". Without that space no searched
    // field contains one, so the row has to drop out; a query trimmed to empty would have kept it.
    row.name = "App9";
    EXPECT_FALSE(matches(row, " ")) << "a blank query is not empty";
}

// App 9 and App 10 tie on both memory and load, so their order shows how ties are broken: by name
// with numbers read as numbers, 9 before 10, where plain text order would put 10 first.
TEST(WorkloadTabRows, Orders) {
    Inputs inputs = sampled({app("App 10", "com.example.ten", 100, 10), app("App 9", "com.example.nine", 100, 10),
                             app("Big", "com.example.big", 900, 1),
                             app("helper", std::nullopt, 50, 90, {5})});
    // The binary has no rule of its own. Its origin "launcher" leads to the app Launcher, whose
    // Eco rule then decides the group the binary is sorted into.
    inputs.memory->apps.edit()[3].origins = {origin("launcher")};
    inputs.runningApps = {{"com.example.launcher", "Launcher", 2, "/Applications/Launcher.app"}};
    addRule(inputs, "com.example.launcher", "Launcher", RuleMode::eco);
    addRule(inputs, "com.example.ten", "App 10", RuleMode::full);
    inputs.agentNativeRules = true;
    inputs.agentRulesState.sessions = {session("9:1", AgentHarness::codex, "z", {9}, 2000),
                                       session("8:1", AgentHarness::claude, "y", {8}, 10)};
    // This session has a declared mode but no matching rule, which shows that the declaration
    // alone is enough to sort it with the Full rows.
    inputs.agentRulesState.sessions[1].declaration = AgentIntent{};
    inputs.agentRulesState.sessions[1].declaration->mode = RuleMode::full;
    const std::vector<Row> all = rows(inputs);

    ViewState view;
    view.sort = WorkloadSort::cpu;
    // The loads run 90, 10, 10, 1. The two agents and the app that is not running were given no
    // load, and they come last, by name.
    EXPECT_EQ(names(visibleRows(all, inputs, view)),
              (std::vector<std::string>{"helper", "App 9", "App 10", "Big", "Claude Code", "Codex", "Launcher"}));
    view.sort = WorkloadSort::ram;
    // The memory runs 2000, 900, 100, 100, 50 and 10 MB. Launcher, known only by its rule and its
    // running app, has no memory figure and comes last.
    EXPECT_EQ(names(visibleRows(all, inputs, view)),
              (std::vector<std::string>{"Codex", "Big", "App 9", "App 10", "helper", "Claude Code", "Launcher"}));
    view.sort = WorkloadSort::eco;
    // The groups run Eco, Full, then rows without a rule. Within a group the larger memory comes
    // first: Codex with 2000 MB, Big with 900, App 9 with 100.
    EXPECT_EQ(names(visibleRows(all, inputs, view)),
              (std::vector<std::string>{"helper", "Launcher", "App 10", "Claude Code", "Codex", "Big", "App 9"}))
        << "the binary follows its launcher's Eco; the declared full groups with Full";
    // The sort is still eco, so App 10 with its Full rule now comes before App 9, which has none:
    // the group outranks the name order seen above.
    view.query = "app";
    EXPECT_EQ(names(visibleRows(all, inputs, view)), (std::vector<std::string>{"App 10", "App 9"}));
}

// An origin may be longer than the app's name, as "Code Helper (Renderer)" is, or shorter, as "Co"
// is, and case does not count. Terminal is not running and is found through its rule alone. An
// empty origin is a prefix of every name, so it has to be turned away explicitly.
TEST(WorkloadTabRows, LauncherAppMatchesByPrefixEitherWay) {
    Inputs inputs;
    inputs.runningApps = {{"com.example.code", "Code", 2, "/A/Code.app"}};
    addRule(inputs, "com.example.term", "Terminal", RuleMode::eco);
    Row row;
    row.kind = "bin";
    const struct {
        const char* origin;
        std::optional<LauncherApp> launcher;
    } cases[] = {
        {"code", LauncherApp{"com.example.code", "Code"}},
        {"Code Helper (Renderer)", LauncherApp{"com.example.code", "Code"}},
        {"Co", LauncherApp{"com.example.code", "Code"}},
        {"TERM", LauncherApp{"com.example.term", "Terminal"}},
        {"zsh", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The second origin must not change the answer; the launcher is looked up from the first
        // one.
        row.origins = {origin(c.origin), origin("Other")};
        EXPECT_EQ(launcherApp(row, inputs), c.launcher) << c.origin;
    }
    row.origins.clear();
    EXPECT_FALSE(launcherApp(row, inputs));
}

// The columns need agent-native rules, at least one session and a width of 960 or more; 959.5 is
// already too narrow. A query that hides the last row must leave them in place, so the table does
// not change its columns while someone types.
TEST(WorkloadTabRows, AgentColumnsFollowWidthAndSessionsNotTheQuery) {
    Inputs inputs;
    inputs.agentNativeRules = true;
    EXPECT_FALSE(showsAgentColumns(inputs, 960)) << "no session";
    inputs.agentRulesState.sessions = {session("1:1", AgentHarness::codex, "p", {1})};
    EXPECT_FALSE(showsAgentColumns(inputs, 959.5));
    EXPECT_TRUE(showsAgentColumns(inputs, 960));
    ViewState view;
    view.query = "nothing like it";
    EXPECT_TRUE(visibleRows(rows(inputs), inputs, view).empty());
    EXPECT_TRUE(showsAgentColumns(inputs, 960));
}

TEST(WorkloadTabRows, TaskStatePillsAndTheRowCache) {
    EXPECT_EQ(taskStatePill(AgentTaskState::running), (TaskStatePill{uiKey("Running"), palette::teal}));
    EXPECT_EQ(taskStatePill(AgentTaskState::waitingUser), (TaskStatePill{uiKey("Waiting for you"), palette::amber}));
    EXPECT_EQ(taskStatePill(AgentTaskState::waitingResource).colour, palette::orange);
    EXPECT_EQ(taskStatePill(AgentTaskState::finished).colour, palette::slate);

    // Before the first delivery the cache has to answer with an empty list, since a table may read
    // it that early.
    RowCache cache;
    EXPECT_TRUE(cache.rows().empty());
    cache.deliver(sampled({app("Mail", "com.example.mail", 1, 0)}));
    EXPECT_EQ(ids(cache.rows()), std::vector<std::string>{"com.example.mail"});
}

// Deliveries are written over in place once nobody reads them: a row that
// was another kind of row before must read as if made afresh, and a
// delivery a table still holds must not change.
TEST(WorkloadTabRows, TheRowCacheWritesOverOnlyDeliveriesNobodyHolds) {
    // Both inputs give four rows but of different kinds: the first has an origin, an Eco rule and
    // an agent row, the second has none of these. Anything left behind in a reused row would
    // therefore show up in the comparison.
    Inputs first = sampled({app("Mail", "com.example.mail", 300, 1, {10}), app("tool", std::nullopt, 50, 2, {30})});
    first.memory->apps.edit()[1].origins = {origin("Mail")};
    addRule(first, "com.example.mail", "Mail", RuleMode::eco);
    addRule(first, "com.example.notes", "Notes", RuleMode::full);
    first.agentNativeRules = true;
    first.agentRulesState.sessions = {session("1:1", AgentHarness::codex, "p", {30})};
    Inputs second = sampled({app("Notes", "com.example.notes", 20, 0, {40}), app("cc", std::nullopt, 10, 0),
                             app("zed", std::nullopt, 5, 0, {50, 51})});
    addRule(second, "com.example.zoo", "Zoo", RuleMode::boost);

    RowCache cache;
    // The order goes back and forth and repeats the second input, so storage is reused after a
    // different delivery as well as after an equal one. Each time the cache has to equal rows()
    // computed afresh.
    for (const Inputs& inputs : {first, second, first, second, second, first}) {
        cache.deliver(inputs);
        EXPECT_EQ(cache.rows(), rows(inputs));
    }
    // Holding the pointer is what marks this delivery as still being read. The rows are copied as
    // well, because comparing held with itself later would prove nothing.
    const std::shared_ptr<const RowCache::Delivery> held = cache.delivery();
    const std::vector<Row> shown = held->rows;
    // Several deliveries follow, not one, so the cache has time to come back to older storage; the
    // held delivery has to be passed over each time.
    for (const Inputs& inputs : {second, first, second}) {
        cache.deliver(inputs);
        EXPECT_EQ(cache.rows(), rows(inputs));
    }
    EXPECT_EQ(held->rows, shown);
}

} // namespace
} // namespace qvn::WorkloadTab
