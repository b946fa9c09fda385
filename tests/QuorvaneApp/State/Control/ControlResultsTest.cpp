/*
 * Compares the JSON objects that the control API returns with literal expected values. The first
 * group builds plain snapshots by hand and passes them straight to the conversion functions, with
 * a fixed time where one is needed. The second group, on ControlResultsOfState, runs the
 * conversions on a live AppState, changing it through its own controllers and then reading it
 * back. Whole objects are compared where possible, so an extra member fails a test just as a
 * missing one does.
 */
#include "QuorvaneApp/State/Control/ControlResults.hpp"

#include "ControlFixture.hpp"
#include "QVNCore/Support/Json.hpp"
#include "support/FakeAppBundle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

TEST(ControlResultsTest, PowerIsEmptyBeforeAReadingAndNullsAMissingPercent) {
    // No reading at all gives an empty object, while a reading without a percentage keeps the
    // member and sets it to null.
    EXPECT_EQ(powerObject(std::nullopt), json::object());
    EXPECT_EQ(powerObject(PowerSnapshot{true, 80}), (json{{"on_ac", true}, {"percent", 80}}));
    EXPECT_EQ(powerObject(PowerSnapshot{false, std::nullopt}), (json{{"on_ac", false}, {"percent", nullptr}}));
}

TEST(ControlResultsTest, MemoryCarriesTheAppsAndFiguresButNotDiskOrVM) {
    EXPECT_EQ(memoryObject(std::nullopt), json::object());

    // The fields are filled by position. The last one is the list of origins, empty here and
    // filled for the second app, and the second app has no bundle identifier, so both forms of
    // each are covered.
    SampledApp app{"Notes", "com.example.notes", "app", 512, 3.25, 12.5, 2, {40, 41}, false, true, "eco", {}};
    SampledApp binary{"node", std::nullopt, "bin", 80, 0.5, 99, 3, {7, 8, 9}, true, false, "unknown",
                      {{"Terminal", "app", {}, 2, {7, 8}}, {"launchd", "system", {}, 1, {9}}}};
    SampleSnapshot sample;
    sample.apps = {app, binary};
    sample.cpuExact = true;
    sample.system.totalRAMMB = 16384;
    // Disk and VM figures are filled in on purpose: the exact comparison below would fail if
    // either appeared in the result.
    sample.system.disk = DiskUsage{500, 100, 80};
    sample.system.vm = VMMetrics{1, 2, 3, 4, 5, 6};
    // Lies 750 ms past the full second, and the expected text ends in 12:00:00Z, so the fraction
    // is cut off and not rounded up.
    sample.timestamp = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'748'779'200'750));

    // Each origin is reduced to its name, in the order given; its kind, count and process
    // identifiers are left out.
    const json apps = json::array({
        {{"name", "Notes"}, {"bundle_id", "com.example.notes"}, {"kind", "app"}, {"memory_mb", 512},
         {"memory_percent", 3.25}, {"cpu", 12.5}, {"process_count", 2}, {"pids", {40, 41}}, {"frozen", false},
         {"partial", true}, {"core", "eco"}, {"origins", json::array()}},
        {{"name", "node"}, {"bundle_id", nullptr}, {"kind", "bin"}, {"memory_mb", 80}, {"memory_percent", 0.5},
         {"cpu", 99.0}, {"process_count", 3}, {"pids", {7, 8, 9}}, {"frozen", true}, {"partial", false},
         {"core", "unknown"}, {"origins", {"Terminal", "launchd"}}},
    });
    // Pressure and swap have not been set yet, and both stay in the object as null.
    EXPECT_EQ(memoryObject(sample), (json{{"cpu_exact", true},
                                          {"timestamp", "2025-06-01T12:00:00Z"},
                                          {"total_ram_mb", 16384},
                                          {"pressure_free_pct", nullptr},
                                          {"swap", nullptr},
                                          {"apps", apps}}));

    sample.system.pressureFreePct = 42.5;
    sample.system.swap = SwapMetrics{256, 1024};
    const json withFigures = memoryObject(sample);
    EXPECT_EQ(withFigures["pressure_free_pct"], 42.5);
    EXPECT_EQ(withFigures["swap"], (json{{"used_mb", 256}, {"total_mb", 1024}}));
}

TEST(ControlResultsTest, RulesWriteTheirModeAsStoredAndTheirTimeInMilliseconds) {
    RulesState rules;
    // The first time is too large for 32 bits and has to come through unchanged, with its last
    // three digits. RuleMode::automatic is written as "auto".
    rules.rules = {{"com.example.a", "A", RuleMode::automatic, 1'700'000'000'123},
                   {"com.example.b", "B", RuleMode::boost, 5}};
    EXPECT_EQ(appRuleList(rules),
              json::array({{{"bundle_id", "com.example.a"}, {"name", "A"}, {"mode", "auto"}, {"added_at", 1'700'000'000'123}},
                           {{"bundle_id", "com.example.b"}, {"name", "B"}, {"mode", "boost"}, {"added_at", 5}}}));
    EXPECT_EQ(appRuleList(RulesState{}), json::array());
}

TEST(ControlResultsTest, FocusSortsItsSetsAndLeavesOutWhatIsNotReported) {
    FocusSnapshot snapshot;
    // An untouched snapshot still yields every member, with "math" and 300 as the defaults and
    // null for what has no value.
    EXPECT_EQ(focusStatusObject(snapshot), (json{{"active", false},
                                                 {"session_end", nullptr},
                                                 {"challenge", "math"},
                                                 {"grace_seconds", 300},
                                                 {"blocked", json::array()},
                                                 {"hidden", json::array()},
                                                 {"vaulted", json::array()},
                                                 {"vault", json::array()},
                                                 {"last_error", nullptr},
                                                 {"load_warning", nullptr},
                                                 {"vault_unavailable", false}}));

    snapshot.isActive = true;
    // The .9 of a second is dropped, which gives 09:30:00 and not 09:30:01.
    snapshot.sessionEnd = 1'748'770'200.9;
    // The result is in byte order, so the capital in "com.M" puts it ahead of "com.a".
    snapshot.blockedBundleIds = {"com.z", "com.a", "com.M"};
    snapshot.challenge = FocusChallenge::type;
    // Only the identifier, the name and the original path are reported. The path inside the vault
    // and the last number must not appear in the result.
    snapshot.vaultEntries = {{"com.v", "Vaulted", "/Applications/Vaulted.app", "/vault/com.v.app", 12.0}};
    snapshot.lastError = "That app is not in the vault.";
    // Set so that its absence from the object can be checked at the end.
    snapshot.busy = true;
    const json focus = focusStatusObject(snapshot);
    EXPECT_EQ(focus["session_end"], "2025-06-01T09:30:00Z");
    EXPECT_EQ(focus["challenge"], "type");
    EXPECT_EQ(focus["blocked"], json::array({"com.M", "com.a", "com.z"}));
    EXPECT_EQ(focus["vault"], json::array({{{"bundle_id", "com.v"}, {"name", "Vaulted"},
                                            {"original_path", "/Applications/Vaulted.app"}}}));
    EXPECT_EQ(focus["last_error"], "That app is not in the vault.");
    EXPECT_FALSE(focus.contains("busy"));
}

// A session with no rule and no declaration. Tests copy it and add only what they are about.
AgentRulesState::SessionRow agentRow() {
    AgentRulesState::SessionRow row;
    row.session.id = "501:1748779200";
    row.session.rootPid = 501;
    row.session.harness = AgentHarness::codex;
    row.session.projectPath = "/src/api";
    row.session.projectName = "api";
    row.session.sourceName = "Terminal";
    row.session.sourceBundleId = "com.apple.Terminal";
    row.session.pids = {501, 502};
    row.session.memoryMB = 420;
    return row;
}

// Created at second 1,000 with 600 seconds to live, so it expires at 1,600; the remainders
// expected below are counted from that. The wake lease is requested whatever the state, which lets
// the tests tell asking for it from holding it.
AgentIntent declaration(AgentTaskState state, std::optional<std::string> reason) {
    AgentIntent intent;
    intent.id = "task";
    intent.mode = RuleMode::full;
    intent.ttlSeconds = 600;
    intent.createdAt = 1'000;
    intent.state = state;
    intent.reason = std::move(reason);
    intent.wakeLease = true;
    return intent;
}

TEST(ControlResultsTest, AnAgentSessionWithNeitherRuleNorDeclarationNullsWhatItLacks) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'200));
    // Without a declaration the state reads "running", both lease members are false, and the rule,
    // the declaration and the effective mode are null.
    EXPECT_EQ(agentSessionObject(agentRow(), now),
              (json{{"session_id", "501:1748779200"}, {"harness", "codex"}, {"project", "/src/api"},
                    {"project_name", "api"}, {"source", "Terminal"}, {"source_bundle_id", "com.apple.Terminal"},
                    {"root_pid", 501}, {"pids", {501, 502}}, {"memory_mb", 420}, {"state", "running"},
                    {"wake_lease", false}, {"holds_lease", false}, {"waiting_reason", nullptr},
                    {"manual_rule", nullptr}, {"declared", nullptr}, {"effective_mode", nullptr}}));
    AgentRulesState agents;
    agents.sessions = {agentRow(), agentRow()};
    // Gives the second row a different root process, so that the check below proves the order of
    // the rows is kept.
    agents.sessions[1].session.rootPid = 7;
    const json list = agentSessionList(agents, now);
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[1]["root_pid"], 7);
}

TEST(ControlResultsTest, AnAgentSessionShowsItsRuleOverItsDeclarationAndAReasonOnlyWhileWaiting) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'200));
    struct Case {
        std::optional<AgentRuleMatch> match;
        AgentIntent declared;
        json expected; // the members that change
    };
    const AgentRuleMatch projectEco{AgentRuleTarget::project("/src"), RuleMode::eco};
    const AgentRuleMatch sessionAuto{AgentRuleTarget::session("501:1748779200"), RuleMode::automatic};
    // The declaration asks for full in each case, so an effective mode of eco or auto can only
    // come from the rule, and full appears where there is none. Waiting for the user gives up the
    // lease, while waiting for a resource keeps it. The reason "building" is hidden because the
    // task is running, and an empty reason becomes null.
    const std::vector<Case> cases = {
        {projectEco, declaration(AgentTaskState::running, "building"),
         {{"state", "running"}, {"holds_lease", true}, {"waiting_reason", nullptr}, {"effective_mode", "eco"},
          {"manual_rule", {{"scope", "project"}, {"value", "/src"}, {"mode", "eco"}}}}},
        {sessionAuto, declaration(AgentTaskState::waitingUser, ""),
         {{"state", "waiting_user"}, {"holds_lease", false}, {"waiting_reason", nullptr}, {"effective_mode", "auto"},
          {"manual_rule", {{"scope", "session"}, {"value", "501:1748779200"}, {"mode", "auto"}}}}},
        {std::nullopt, declaration(AgentTaskState::waitingUser, "needs review"),
         {{"state", "waiting_user"}, {"holds_lease", false}, {"waiting_reason", "needs review"},
          {"effective_mode", "full"}, {"manual_rule", nullptr}}},
        {std::nullopt, declaration(AgentTaskState::waitingResource, "tests"),
         {{"state", "waiting_resource"}, {"holds_lease", true}, {"waiting_reason", "tests"}, {"effective_mode", "full"},
          {"manual_rule", nullptr}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected.dump());
        AgentRulesState::SessionRow row = agentRow();
        row.match = test.match;
        row.declaration = test.declared;
        const json object = agentSessionObject(row, now);
        // Looks only at the members listed for the case; the ones that are the same in all cases
        // are checked after it.
        for (const auto& [key, value] : test.expected.items()) EXPECT_EQ(object[key], value) << key;
        EXPECT_EQ(object["wake_lease"], true);
        // The declaration is shown with its own mode even where a rule overrides it. At second
        // 1,200 it has 1,600 - 1,200 = 400 seconds left.
        EXPECT_EQ(object["declared"],
                  (json{{"id", "task"}, {"mode", "full"}, {"max_concurrent", nullptr}, {"expires_at", 1'600},
                        {"remaining", 400}}));
    }
}

TEST(ControlResultsTest, ADeclarationsTimeLeftNeverGoesBelowZeroNorOverflows) {
    AgentIntent intent = declaration(AgentTaskState::running, std::nullopt);
    intent.maxConcurrent = 3;
    // 1,700.9 seconds is past the expiry at 1,600, so the plain difference would be negative; the
    // result must be 0.
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'900));
    EXPECT_EQ(declarationObject(intent, now),
              (json{{"id", "task"}, {"mode", "full"}, {"max_concurrent", 3}, {"expires_at", 1'600}, {"remaining", 0}}));
    // Adding the 600 seconds to this time would overflow a signed 64-bit integer, so the expiry
    // has to stop at the largest value.
    intent.createdAt = std::numeric_limits<std::int64_t>::max() - 10;
    const json far = declarationObject(intent, now);
    EXPECT_EQ(far["expires_at"], std::numeric_limits<std::int64_t>::max());
    EXPECT_GT(far["remaining"].get<std::int64_t>(), 0);
}

// An intent read before it expired keeps its expiry, and counts nothing
// down below zero.
TEST(ControlResultsTest, IntentsShowWhatWasDeclaredAndNeverANegativeRemainder) {
    AgentIntent intent;
    intent.id = "task";
    intent.ttlSeconds = 600;
    intent.createdAt = 1'000;
    intent.state = AgentTaskState::waitingResource;
    const auto at = [](std::int64_t seconds) { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
    // At second 1,100 there are 500 seconds left of the 600. The harness, project, process and
    // reason were not set, and they appear as null.
    EXPECT_EQ(intentObject(intent, at(1'100)),
              (json{{"id", "task"}, {"harness", nullptr}, {"project", nullptr}, {"root_pid", nullptr},
                    {"state", "waiting_resource"}, {"wake_lease", false}, {"mode", "full"}, {"reason", nullptr},
                    {"expires_at", 1'600}, {"remaining", 500}}));
    intent.harness = "claude";
    intent.project = "/code/app";
    intent.rootPid = 42;
    // At second 2,000 the plain difference would be -400. The remainder stops at 0, but the expiry
    // still says 1,600.
    const json expired = intentObject(intent, at(2'000));
    EXPECT_EQ(expired["remaining"], 0);
    EXPECT_EQ(expired["expires_at"], 1'600);
    EXPECT_EQ(expired["root_pid"], 42);
    EXPECT_EQ(expired["project"], "/code/app");
}

TEST(ControlResultsTest, OnlyAnAppCheckedEligibleCanBeVaulted) {
    const InstalledApp app{"com.example.chat", "Chat", "/Applications/Chat.app", false};
    // An app is refused when nothing has been checked, when its own entry says it is a system app,
    // and when the only entry belongs to another app. A missing entry therefore means no, not
    // unknown.
    const std::vector<std::pair<std::map<std::string, VaultEligibility>, bool>> cases = {
        {{}, false},
        {{{"com.example.chat", VaultEligibility::systemApp}}, false},
        {{{"com.example.other", VaultEligibility::eligible}}, false},
        {{{"com.example.chat", VaultEligibility::eligible}}, true},
    };
    for (const auto& [eligibility, vaultable] : cases) {
        EXPECT_EQ(focusAppObject(app, eligibility),
                  (json{{"bundle_id", "com.example.chat"}, {"name", "Chat"}, {"path", "/Applications/Chat.app"},
                        {"system", false}, {"vault_eligible", vaultable}}));
    }
}

// Has its own name because GoogleTest does not allow plain TEST cases and fixture tests to share a
// suite name.
class ControlResultsOfState : public testing::ControlFixture {};

TEST_F(ControlResultsOfState, ConfigurationIsTheFileEncodingWithUnknownKeysKept) {
    // A separate file, so that the configuration the running state uses stays as it is.
    const auto file = configDir() / "other.json";
    std::ofstream(file) << R"({"pinWindow": true, "someLaterKey": {"nested": [1, "two"]}})";
    const json configuration = configurationObject(AppConfig::load(file));
    EXPECT_EQ(configuration["pinWindow"], true);
    EXPECT_EQ(configuration["someLaterKey"], (json{{"nested", {1, "two"}}}));
    // The file does not mention this key, so the default is filled in.
    EXPECT_EQ(configuration["keepDisplayAwake"], AppConfig{}.keepDisplayAwake);
}

TEST_F(ControlResultsOfState, SessionShowsKindTimesAndTitle) {
    struct Case {
        SessionSnapshot snapshot;
        json expected;
    };
    // 65 seconds are shown as 01:05, and from an hour on the hours come in front: 3,725 is 1 h 2
    // min 5 s, shown as 1:02:05. A timed session with 0 seconds left is still active; only the
    // idle kind is not. Forever uses -1 as its remainder.
    const std::vector<Case> cases = {
        {{SessionKind::idle, 0, 0},
         {{"kind", "idle"}, {"active", false}, {"remaining", 0}, {"total", 0}, {"title", "Sleep normal"}}},
        {{SessionKind::forever, -1, 0},
         {{"kind", "forever"}, {"active", true}, {"remaining", -1}, {"total", 0}, {"title", "Awake forever"}}},
        {{SessionKind::timed, 65, 1800},
         {{"kind", "timed"}, {"active", true}, {"remaining", 65}, {"total", 1800}, {"title", "Awake 01:05"}}},
        {{SessionKind::timed, 3725, 7200},
         {{"kind", "timed"}, {"active", true}, {"remaining", 3725}, {"total", 7200}, {"title", "Awake 1:02:05"}}},
        {{SessionKind::timed, 0, 60},
         {{"kind", "timed"}, {"active", true}, {"remaining", 0}, {"total", 60}, {"title", "Awake 00:00"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected.dump());
        // The snapshot is handed over directly, so no session has to be started and the times are
        // exact.
        state().session().handleSessionChange(test.snapshot);
        EXPECT_EQ(sessionObject(state().session()), test.expected);
    }
}

TEST_F(ControlResultsOfState, HelperIsUnhealthyUntilItAnswersWithoutError) {
    // Before the first refresh the helper is already unhealthy, but there is no error yet.
    EXPECT_EQ(helperObject(state().session()),
              (json{{"healthy", false}, {"sleep_disabled", nullptr}, {"low_power_mode", nullptr}, {"error", nullptr}}));
    {
        // Answers only within this block. Once it is destroyed, the next refresh finds nobody on
        // the socket and has to report the error.
        const testing::ScriptedHelper helper(socketPath(), {{"STATUS", "1"}, {"LOWPOWER_STATUS", "0"}});
        finish(state().session().refreshHelperStatus());
    }
    EXPECT_EQ(helperObject(state().session()),
              (json{{"healthy", true}, {"sleep_disabled", true}, {"low_power_mode", false}, {"error", nullptr}}));
    finish(state().session().refreshHelperStatus());
    // A helper that answered once does not stay healthy: the failed refresh turns it back and sets
    // the message.
    EXPECT_EQ(helperObject(state().session())["healthy"], false);
    EXPECT_EQ(helperObject(state().session())["error"],
              "Quorvane helper is not running. Open the app to install or repair it.");
}

TEST_F(ControlResultsOfState, StatusHoldsEveryMemberBeforeAnyReading) {
    const json status = statusObject(state());
    std::vector<std::string> members;
    for (const auto& [key, value] : status.items()) members.push_back(key);
    // nlohmann::json keeps object members sorted by name, so the expected list is alphabetical. A
    // member added to the status has to be added here too.
    EXPECT_EQ(members, (std::vector<std::string>{"agents", "app", "config", "disk_scanned", "focus", "frozen", "helper",
                                                 "memory", "nuclear_ready", "power", "rules", "session", "thermal"}));
    EXPECT_EQ(status["app"], (json{{"version", "2.2.0"}, {"dashboard_visible", false}, {"visible_tab", nullptr}}));
    EXPECT_EQ(status["power"], json::object());
    EXPECT_EQ(status["memory"], json::object());
    EXPECT_EQ(status["frozen"], json::array());
    EXPECT_EQ(status["rules"], json::array());
    EXPECT_EQ(status["agents"], json::array());
    EXPECT_EQ(status["disk_scanned"], 0);
    EXPECT_EQ(status["nuclear_ready"], false);

    state().dashboard().setVisibleTab(DashboardTab::blockers);
    state().dashboard().setDashboardVisible(true);
    const std::string mail = "Mail-" + testing::uniqueSuffix();
    const std::string safari = "Safari-" + testing::uniqueSuffix();
    // Real processes are launched from the bundles, because the sampler freezes an app through its
    // process identifiers.
    const testing::FakeAppBundle mailBundle(home(), mail, testing::plistText("CFBundleIdentifier", "com.example.mail"));
    const testing::FakeAppBundle safariBundle(home(), safari,
                                              testing::plistText("CFBundleIdentifier", "com.example.safari"));
    const auto mailApp = mailBundle.launch();
    const auto safariApp = safariBundle.launch();
    for (const auto& [name, pid] : {std::pair{mail, mailApp->pid()}, std::pair{safari, safariApp->pid()}}) {
        SampledApp app;
        app.name = name;
        app.kind = "app";
        app.pids = {pid};
        // finish runs the executor until the task is done, so both apps are frozen before the
        // status is read.
        finish(state().workload().sampler()->freeze(app));
    }
    // The fake reading reaches the status only through refreshPower, so both steps are needed.
    fakePower->current = PowerSnapshot{false, 41};
    finish(state().session().refreshPower());
    finish(state().workload().rules().set("com.example.a", "A", RuleMode::eco, std::vector<pid_t>{}));
    state().refresh();
    finish(state().workload().refreshMemory(true));
    thermal->level = ThermalLevel::serious;
    // The new reading has to pass through the guard before the status can show it as "serious".
    finish(state().backpack().stepThermalGuard());
    state().backpack().syncHealth();
    // Two folders are created in the fixture's private home, and the scan is expected to count
    // exactly these two.
    for (const char* folder : {".colima", ".ollama"}) std::filesystem::create_directories(home() / folder);
    finish(state().blockers().scanDisk());
    const json later = statusObject(state());
    EXPECT_EQ(later["app"]["visible_tab"], "Sleep blockers");
    EXPECT_EQ(later["app"]["dashboard_visible"], true);
    // The names come out in alphabetical order, which the differing first letters decide whatever
    // the suffixes are.
    EXPECT_EQ(later["frozen"], json::array({mail, safari}));
    EXPECT_EQ(later["power"], (json{{"on_ac", false}, {"percent", 41}}));
    EXPECT_EQ(later["thermal"], "serious");
    // Compared with the list function tested above, so this checks only that the status uses the
    // current rules; the size shows that the list is not empty.
    EXPECT_EQ(later["rules"], appRuleList(state().workload().rulesState().value()));
    EXPECT_EQ(later["rules"].size(), 1U);
    EXPECT_EQ(later["memory"], memoryObject(state().workload().memory().value()));
    EXPECT_EQ(later["disk_scanned"], 2);
}

// A change the controller published shows at once, though the state's own
// copy follows only on a later turn.
TEST_F(ControlResultsOfState, StatusShowsFocusAsTheControllerLastPublishedIt) {
    state().focusControl().focus().lastError = "Quorvane cannot block or vault itself.";
    state().focusControl().focus().publish();
    // Nothing has run the executor since publish, so the state's copy is still without the error.
    // This proves that the status below takes it from the controller.
    EXPECT_FALSE(state().focusControl().focusState().value().lastError);
    EXPECT_EQ(statusObject(state())["focus"]["last_error"], "Quorvane cannot block or vault itself.");
}

} // namespace
} // namespace qvn
