/*
 * Pins how a file of agent intents becomes a sorted list of live ones, and how a single intent
 * behaves afterwards. Most tests change one key of a valid element, send it through parseIntents
 * as a one-element array and look at what comes back. An element with a bad required field is
 * dropped without an error, while a bad budget or reason costs only that field. Times are passed
 * in as arguments, so no result depends on the clock of the machine. The last tests cover the
 * target summary, the expiry arithmetic and the plain JSON form, which skips the rules of the
 * file.
 */
#include "QVNCore/Agents/AgentIntent.hpp"

#include "QVNCore/Support/Json.hpp"
#include "support/TempDir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace qvn {
namespace {

using Json = nlohmann::json;

constexpr std::int64_t kNow = 1'767'225'600;  // 2026-01-01T00:00:00Z

// A valid, live element; each case changes what it tests.
Json element(const Json& changes = Json::object(), const std::vector<std::string>& removed = {}) {
    // Created 10 seconds ago with 600 to live, so 590 remain at kNow. rootPid is the only target,
    // so removing it leaves the element without one.
    Json base{{"id", "task"}, {"mode", "full"}, {"ttlSeconds", 600}, {"createdAt", kNow - 10}, {"rootPid", 4242}};
    // Changes written as {} arrive as null, and update throws on anything but an object, so null
    // has to mean no change.
    if (!changes.is_null()) base.update(changes);
    for (const auto& key : removed) base.erase(key);
    return base;
}

std::optional<AgentIntent> readOne(const Json& value, std::int64_t now = kNow) {
    // A refused element and an expired one both come back as nullopt. A case about refusal
    // therefore needs a time at which the element would still be live.
    const auto intents = AgentIntentDocument::parseIntents(Json::array({value}).dump(), now);
    if (intents.empty()) return std::nullopt;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(intents.size(), 1u);
    return intents.front();
}

std::vector<std::string> idsOf(const std::vector<AgentIntent>& intents) {
    // Keeps the order of the list, so that comparisons also check the sorting.
    std::vector<std::string> ids;
    for (const auto& intent : intents) ids.push_back(intent.id);
    return ids;
}

TEST(AgentTaskState, StoredValuesDisplayNamesAndWireSpellings) {
    const std::vector<AgentTaskState> all{AgentTaskState::running, AgentTaskState::waitingUser,
                                          AgentTaskState::waitingResource, AgentTaskState::finished};
    // Both text lists below are read by the index of this one.
    EXPECT_EQ(allCases<AgentTaskState>(), all);
    const char* stored[] = {"running", "waiting_user", "waiting_resource", "finished"};
    const char* shown[] = {"Running", "Waiting for you", "Waiting for local work", "Finished"};
    for (std::size_t index = 0; index < all.size(); ++index) {
        EXPECT_EQ(toString(all[index]), stored[index]);
        EXPECT_EQ(displayName(all[index]), shown[index]);
        EXPECT_EQ(parseEnum<AgentTaskState>(stored[index]), all[index]);
    }
    // The stored form is exact. The wire form below is not: it trims, ignores case and lets the
    // underscore be left out, but a hyphen is refused.
    EXPECT_EQ(parseEnum<AgentTaskState>("Running"), std::nullopt);

    const std::pair<const char*, std::optional<AgentTaskState>> wire[] = {
        {" Waiting_User \n", AgentTaskState::waitingUser}, {"waitinguser", AgentTaskState::waitingUser},
        {"waitingResource", AgentTaskState::waitingResource}, {"FINISHED", AgentTaskState::finished},
        {"running", AgentTaskState::running}, {"waiting-user", std::nullopt}, {"done", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [text, expected] : wire) EXPECT_EQ(taskStateFromWire(text), expected) << text;
}

TEST(AgentIntentDocument, BothFileShapesGiveTheSameIntents) {
    const Json intents = Json::array({element({{"id", "a"}}), element({{"id", "b"}})});
    // The additional "v" key must not disturb the reading.
    const auto fromObject = AgentIntentDocument::parseIntents(Json{{"intents", intents}, {"v", 2}}.dump(), kNow);
    EXPECT_EQ(idsOf(fromObject), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(AgentIntentDocument::parseIntents(intents.dump(), kNow), fromObject);
    EXPECT_EQ(AgentIntentDocument::decode(intents.dump(), kNow), fromObject);
}

TEST(AgentIntentDocument, OtherShapesAndBrokenFilesGiveNothing) {
    // Several texts hold this valid element, so an empty result shows that the shape around it was
    // refused. Under "intents" it stands without an array, and the invalid UTF-8 byte in a
    // neighbouring string costs the whole file. The last text nests arrays 100001 deep and must
    // also end in an empty list.
    const std::string valid = element().dump();
    for (const std::string& text :
         {std::string(), std::string("{}"), std::string("[]"), std::string("null"), std::string("42"),
          "{\"intents\":" + valid + "}", "{\"items\":[" + valid + "]}", "[" + valid, "[" + valid + "] x",
          "[\"\xFF\"," + valid + "]", "[" + std::string(100000, '[') + std::string(100000, ']') + "]"}) {
        // The nested text is 200002 characters long, so a failure prints only its start.
        EXPECT_TRUE(AgentIntentDocument::parseIntents(text, kNow).empty()) << text.substr(0, 80);
    }
}

TEST(AgentIntentDocument, ReadsEveryFieldOfAFullElement) {
    // One element with the looser spellings together: outer spaces in id and reason, capitals in
    // harness and mode, a slash after the project and a budget given as text. The unknown key is
    // ignored.
    const auto intent = readOne(element({{"id", "  fix-tests \n"}, {"harness", "Claude"}, {"project", "/Users/me/app/"},
                                         {"mode", "ECO"}, {"maxConcurrent", "8"}, {"reason", "  run the suite  "},
                                         {"state", "waiting_resource"}, {"wakeLease", true}, {"extra", [] {
                                              return Json::array();
                                          }()}}));
    ASSERT_TRUE(intent);
    // Compared as a whole, so a field read wrongly fails even if no line here names it. rootPid,
    // ttlSeconds and createdAt come from the base element.
    AgentIntent expected;
    expected.id = "fix-tests";
    expected.harness = "claude";
    expected.project = "/Users/me/app";
    expected.rootPid = 4242;
    expected.mode = RuleMode::eco;
    expected.maxConcurrent = 8;
    expected.ttlSeconds = 600;
    expected.reason = "run the suite";
    expected.state = AgentTaskState::waitingResource;
    expected.wakeLease = true;
    expected.createdAt = kNow - 10;
    EXPECT_EQ(*intent, expected);
}

TEST(AgentIntentDocument, TargetRules) {
    // Changes are applied before removals. Rows that keep rootPid still have the valid pid 4242,
    // so their refusal shows that one bad target spoils the element even beside a good one.
    struct Case {
        const char* name;
        Json changes;
        std::vector<std::string> removed;
        bool accepted;
    };
    // A pid must lie from 2 to 2147483647; null counts as absent, and so do an empty string and a
    // harness that isn't text. With rootPid removed, an empty harness therefore leaves no target
    // and the element is refused. A project of spaces is not empty and is refused although the pid
    // is good.
    const Case cases[] = {
        {"no target at all", {}, {"rootPid"}, false},
        {"only a pid", {}, {}, true},
        {"pid 1 beside a project", {{"rootPid", 1}, {"project", "/p"}}, {}, false},
        {"pid 0", {{"rootPid", 0}}, {}, false},
        {"pid -5 beside a harness", {{"rootPid", -5}, {"harness", "codex"}}, {}, false},
        {"pid beyond 32 bits", {{"rootPid", 2147483648LL}}, {}, false},
        {"largest pid", {{"rootPid", 2147483647LL}}, {}, true},
        {"null pid beside a project", {{"rootPid", nullptr}, {"project", "/p"}}, {}, true},
        {"unreadable pid alone", {{"rootPid", "12a"}}, {}, false},
        {"harness unknown", {{"harness", "unknown"}}, {}, false},
        {"harness with a leading space", {{"harness", " claude"}}, {}, false},
        {"harness of another tool", {{"harness", "cursor"}}, {}, false},
        {"empty harness is absent", {{"harness", ""}}, {"rootPid"}, false},
        {"non-string harness is absent", {{"harness", 3}}, {}, true},
        {"project of spaces", {{"project", "   "}}, {}, false},
        {"empty project is absent", {{"project", ""}}, {"rootPid"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readOne(element(c.changes, c.removed)).has_value(), c.accepted) << c.name;
    }

    // Accepted targets are stored in one form: the harness in lower case, a pid given as text as a
    // number.
    const auto codex = readOne(element({{"harness", "CODEX"}, {"rootPid", "4242"}}));
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->harness, "codex");
    EXPECT_EQ(codex->rootPid, 4242);
    // The project path is normalised, so "work/.." disappears from it. The null pid leaves rootPid
    // unset.
    const auto projectOnly = readOne(element({{"project", "/Users/me/work/../app"}, {"rootPid", nullptr}}));
    ASSERT_TRUE(projectOnly);
    EXPECT_EQ(projectOnly->project, "/Users/me/app");
    EXPECT_EQ(projectOnly->rootPid, std::nullopt);
    EXPECT_EQ(readOne(element({{"harness", ""}}))->harness, std::nullopt);
}

TEST(AgentIntentDocument, ModeAndTimeToLive) {
    // Case is ignored but spaces are not trimmed, unlike in id and state. auto is refused here
    // even though the plain JSON form at the end accepts it.
    const std::pair<Json, std::optional<RuleMode>> modes[] = {
        {"ECO", RuleMode::eco}, {"Full", RuleMode::full}, {"auto", std::nullopt}, {"boost", std::nullopt},
        {" eco", std::nullopt}, {1, std::nullopt}, {nullptr, std::nullopt}};
    for (const auto& [mode, expected] : modes) {
        const auto intent = readOne(element({{"mode", mode}}));
        EXPECT_EQ(intent ? std::optional(intent->mode) : std::nullopt, expected) << mode;
    }
    EXPECT_FALSE(readOne(element({}, {"mode"})));

    // The range is 60 to 604800 seconds with both ends allowed; outside it the element is refused,
    // not clamped. Fractions are cut before the check, so 60.9 gives 60. Text must be a whole
    // number: "+120" passes, while "60.0", a leading space and a value too large for 64 bits do
    // not.
    const std::pair<Json, std::optional<std::int64_t>> ttls[] = {
        {59, std::nullopt}, {604801, std::nullopt}, {60, 60}, {604800, 604800}, {"3600", 3600},
        {60.9, 60}, {"+120", 120}, {" 3600", std::nullopt}, {"60.0", std::nullopt}, {true, std::nullopt},
        {nullptr, std::nullopt}, {"99999999999999999999", std::nullopt}};
    for (const auto& [ttl, expected] : ttls) {
        // Created at kNow, so the whole time to live is still ahead and only its own value
        // decides.
        const auto intent = readOne(element({{"ttlSeconds", ttl}, {"createdAt", kNow}}));
        EXPECT_EQ(intent ? std::optional(intent->ttlSeconds) : std::nullopt, expected) << ttl;
    }
    EXPECT_FALSE(readOne(element({}, {"ttlSeconds"})));
}

// Numbers above 10000000000 are taken as milliseconds: 10000000000 stays as it is, while
// 10000000001 becomes 10000000. Fractions of a second are cut, so kNow * 1000 + 999 gives kNow.
// true counts as 1 and false as 0, and a result below 1 refuses the element.
TEST(AgentIntentDocument, CreationTimeEncodings) {
    // Read with a `now` before every case, so that expiry plays no part.
    const std::pair<Json, std::optional<std::int64_t>> times[] = {
        {kNow, kNow},
        {kNow * 1000 + 999, kNow},
        {std::to_string(kNow * 1000), kNow},
        {10'000'000'000LL, 10'000'000'000LL},
        {10'000'000'001LL, 10'000'000},
        {1, 1},
        {true, 1},
        {1767225600.9, kNow},
        {"2026-01-01T00:00:00Z", kNow},
        {"2026-01-01T00:00:00.250Z", kNow},
        {"2026-01-01T08:00:00+08:00", kNow},
        {"2026-01-01T08:00:00.999+08:00", kNow},
        {0, std::nullopt},
        {-1, std::nullopt},
        {false, std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"yesterday", std::nullopt},
        {"2026-02-30T00:00:00Z", std::nullopt},
        {nullptr, std::nullopt},
        {Json::object(), std::nullopt},
    };
    // With a now of 0 these creation times lie in the future, which is no reason for refusal.
    for (const auto& [time, expected] : times) {
        const auto intent = readOne(element({{"createdAt", time}}), 0);
        EXPECT_EQ(intent ? std::optional(intent->createdAt) : std::nullopt, expected) << time;
    }
}

TEST(AgentIntentDocument, BudgetAndReason) {
    // Unlike the time to live, a budget never refuses the element: below 1 or unreadable it is
    // left unset, and above 64 it is lowered to 64.
    const std::pair<Json, std::optional<std::int64_t>> budgets[] = {
        {0, std::nullopt}, {-3, std::nullopt}, {nullptr, std::nullopt}, {"many", std::nullopt},
        {1, 1}, {64, 64}, {65, 64}, {"8", 8}, {2.7, 2}};
    for (const auto& [budget, expected] : budgets) {
        const auto intent = readOne(element({{"maxConcurrent", budget}}));
        ASSERT_TRUE(intent) << budget;
        EXPECT_EQ(intent->maxConcurrent, expected) << budget;
    }

    // Each unit is three bytes, so the long text has 250 characters, 500 scalars and 750 bytes.
    // Keeping exactly 200 units shows that the cut counts characters and doesn't split an accent
    // from its letter.
    const std::string combining = "e\xCC\x81";  // one character, two scalars
    std::string long250;
    for (int n = 0; n < 250; ++n) long250 += combining;
    std::string first200;
    for (int n = 0; n < 200; ++n) first200 += combining;
    // An empty reason stays an empty string; only a value that isn't text leaves the reason unset.
    const std::pair<Json, std::optional<std::string>> reasons[] = {
        {std::string(300, 'r'), std::string(200, 'r')}, {long250, first200}, {" \n padded \t", "padded"},
        {"", ""}, {42, std::nullopt}, {nullptr, std::nullopt}};
    for (const auto& [reason, expected] : reasons) {
        const auto intent = readOne(element({{"reason", reason}}));
        ASSERT_TRUE(intent);
        EXPECT_EQ(intent->reason, expected) << reason;
    }
}

TEST(AgentIntentDocument, IdLengthCountsCharacters) {
    std::string flags;  // each flag is one character of two scalars
    // 80 flags are 160 scalars and 640 bytes, yet they fit the limit of 80 characters. One more
    // character refuses the element, since an id is not shortened the way a reason is.
    for (int n = 0; n < 80; ++n) flags += "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";
    EXPECT_TRUE(readOne(element({{"id", flags}})));
    EXPECT_TRUE(readOne(element({{"id", std::string(80, 'x')}})));
    EXPECT_FALSE(readOne(element({{"id", std::string(81, 'x')}})));
    EXPECT_FALSE(readOne(element({{"id", flags + "x"}})));
    // Trimming comes before the check for emptiness.
    EXPECT_FALSE(readOne(element({{"id", " \n "}})));
    EXPECT_FALSE(readOne(element({{"id", 7}})));
    EXPECT_FALSE(readOne(element({}, {"id"})));
}

TEST(AgentIntentDocument, StateAndWakeLease) {
    // A state that is present must be readable, so null refuses the element. Only a missing key
    // falls back to running.
    const std::pair<Json, std::optional<AgentTaskState>> states[] = {
        {" Waiting_User ", AgentTaskState::waitingUser}, {"waitingresource", AgentTaskState::waitingResource},
        {"finished", AgentTaskState::finished}, {"waiting-user", std::nullopt}, {"paused", std::nullopt},
        {nullptr, std::nullopt}, {1, std::nullopt}};
    for (const auto& [state, expected] : states) {
        const auto intent = readOne(element({{"state", state}}));
        EXPECT_EQ(intent ? std::optional(intent->state) : std::nullopt, expected) << state;
    }
    EXPECT_EQ(readOne(element())->state, AgentTaskState::running);

    struct Case {
        Json changes;
        std::optional<bool> expected;
    };
    // Here nullopt means that the element was refused. wakeLease decides as soon as the key
    // exists, even as null, and wake_lease is read only without it. That is why garbage in
    // wake_lease does no harm beside a good wakeLease. The numbers 0 and 1 count as booleans, but
    // 2 does not.
    const Case leases[] = {
        {Json::object(), false},
        {{{"wakeLease", " YES "}}, true},
        {{{"wakeLease", "No"}}, false},
        {{{"wakeLease", 1}}, true},
        {{{"wakeLease", false}}, false},
        {{{"wake_lease", 0}}, false},
        {{{"wake_lease", "true"}}, true},
        {{{"wakeLease", 2}}, std::nullopt},
        {{{"wakeLease", nullptr}}, std::nullopt},
        {{{"wakeLease", "maybe"}}, std::nullopt},
        {{{"wakeLease", Json::array()}}, std::nullopt},
        {{{"wakeLease", false}, {"wake_lease", true}}, false},
        {{{"wakeLease", nullptr}, {"wake_lease", true}}, std::nullopt},
        {{{"wakeLease", true}, {"wake_lease", "garbage"}}, true},
    };
    for (const auto& c : leases) {
        const auto intent = readOne(element(c.changes));
        EXPECT_EQ(intent ? std::optional(intent->wakeLease) : std::nullopt, c.expected) << c.changes;
    }
}

TEST(AgentIntentDocument, ExpiryIsJudgedAgainstNow) {
    // Ends at kNow - 600 + 600 = kNow. The end itself already counts as expired; one second
    // earlier the intent is live.
    const Json ending = element({{"createdAt", kNow - 600}, {"ttlSeconds", 600}});
    EXPECT_FALSE(readOne(ending, kNow));
    EXPECT_TRUE(readOne(ending, kNow - 1));
}

TEST(AgentIntentDocument, LaterElementWithTheSameIdWins) {
    // Ids are compared after trimming, so "  job " replaces "job". The elements with mode auto and
    // with the past creation time are dropped before they can replace anything. The two spellings
    // of the accented id count as the same id, which leaves two intents from eight entries.
    const Json elements = Json::array({
        element({{"id", "job"}, {"reason", "first"}}),
        element({{"id", "  job "}, {"reason", "second"}}),
        element({{"id", "job"}, {"reason", "rejected"}, {"mode", "auto"}}),
        element({{"id", "job"}, {"reason", "expired"}, {"createdAt", kNow - 600}}),
        element({{"id", "caf\xC3\xA9"}, {"reason", "composed"}}),
        element({{"id", "cafe\xCC\x81"}, {"reason", "decomposed"}}),
        "not an object",
        42,
    });
    const auto intents = AgentIntentDocument::parseIntents(elements.dump(), kNow);
    // ASSERT, because the lines below index into the list. Both intents have the same creation
    // time, so the id decides their order.
    ASSERT_EQ(intents.size(), 2u);
    EXPECT_EQ(intents[0].reason, "decomposed");
    EXPECT_EQ(intents[1].id, "job");
    EXPECT_EQ(intents[1].reason, "second");
}

TEST(AgentIntentDocument, OrderedByCreationThenId) {
    // Older intents come first, so the three made at kNow - 150 precede "b". Among them ids are
    // ordered by byte value, which puts the capital "B" before "a".
    const Json elements = Json::array({element({{"id", "b"}, {"createdAt", kNow - 100}}),
                                       element({{"id", "z"}, {"createdAt", kNow - 150}}),
                                       element({{"id", "a"}, {"createdAt", kNow - 150}}),
                                       element({{"id", "B"}, {"createdAt", kNow - 150}})});
    EXPECT_EQ(idsOf(AgentIntentDocument::parseIntents(elements.dump(), kNow)),
              (std::vector<std::string>{"B", "a", "z", "b"}));
}

TEST(AgentIntentDocument, LoadReadsTheFile) {
    testing::TempDir dir;
    const auto file = dir / "agent-intents.json";
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(kNow));
    // A missing file, and below it a folder in its place, both give an empty list and don't throw.
    EXPECT_TRUE(AgentIntentDocument::load(file, now).empty());
    std::filesystem::create_directory(dir / "taken");
    EXPECT_TRUE(AgentIntentDocument::load(dir / "taken", now).empty());

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // load reads it. The intent ends exactly at kNow.
    std::ofstream(file) << Json{{"intents", {element({{"createdAt", kNow - 600}})}}}.dump();
    // Half a second before the end still counts as the whole second before.
    EXPECT_EQ(AgentIntentDocument::load(file, now - std::chrono::milliseconds(500)).size(), 1u);
    EXPECT_TRUE(AgentIntentDocument::load(file, now).empty());
}

TEST(AgentIntent, TargetSummary) {
    // Sets only the three target fields, since the summary is built from them.
    const auto with = [](std::optional<std::string> project, std::optional<std::string> harness,
                         std::optional<std::int32_t> pid) {
        AgentIntent intent;
        intent.project = std::move(project);
        intent.harness = std::move(harness);
        intent.rootPid = pid;
        return intent.targetSummary();
    };
    // The project wins over the harness, and the harness over the pid. A project shows its last
    // path part, or "/" when it has none. Empty strings are passed over, a known harness gives its
    // display name and an unrecognised one its own text.
    EXPECT_EQ(with("/Users/me/app", "codex", 4242), "app");
    EXPECT_EQ(with("/Users/me/app/", std::nullopt, std::nullopt), "app");
    EXPECT_EQ(with("/", std::nullopt, std::nullopt), "/");
    EXPECT_EQ(with("", "codex", std::nullopt), "Codex");
    EXPECT_EQ(with(std::nullopt, "claude", std::nullopt), "Claude Code");
    EXPECT_EQ(with(std::nullopt, "opencode", std::nullopt), "OpenCode");
    EXPECT_EQ(with(std::nullopt, "unknown", std::nullopt), "Unknown");
    EXPECT_EQ(with(std::nullopt, "Codex", std::nullopt), "Codex");
    EXPECT_EQ(with(std::nullopt, "aider", std::nullopt), "aider");
    EXPECT_EQ(with(std::nullopt, "", 4242), "pid 4242");
    EXPECT_EQ(with(std::nullopt, std::nullopt, std::nullopt), "\xE2\x80\x94");
}

TEST(AgentIntent, LifetimeArithmetic) {
    AgentIntent intent;
    intent.createdAt = 1000;
    intent.ttlSeconds = 60;
    EXPECT_EQ(intent.expiresAt(), 1060);
    EXPECT_FALSE(intent.isExpired(1059));
    EXPECT_TRUE(intent.isExpired(1060));
    // Takes fractions of a second, which the rounding cases below need.
    const auto at = [](double seconds) {
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
    };
    EXPECT_EQ(intent.remainingSeconds(at(1000)), 60);
    // The remaining 0.1 seconds are rounded up to 1, so a live intent doesn't show 0. After the
    // end the result stays at 0 and doesn't go negative.
    EXPECT_EQ(intent.remainingSeconds(at(1059.9)), 1);
    EXPECT_EQ(intent.remainingSeconds(at(1070)), 0);

    // Creation plus 60 passes the largest 64-bit value by 50. A sum that wrapped round to a
    // negative number would make this intent look long expired.
    intent.createdAt = std::numeric_limits<std::int64_t>::max() - 10;
    EXPECT_FALSE(intent.isExpired(std::numeric_limits<std::int64_t>::max() - 1));
}

TEST(AgentIntent, PlainKeyedForm) {
    AgentIntent intent;
    intent.id = "job";
    intent.project = "/p";
    intent.mode = RuleMode::eco;
    intent.ttlSeconds = 5;  // the plain form applies none of the file's rules
    intent.state = AgentTaskState::waitingUser;
    intent.createdAt = 7;
    const Json json = intent;
    // Unset optional fields such as harness and rootPid are left out, not written as null, whereas
    // wakeLease is written even when false.
    EXPECT_EQ(json, (Json{{"id", "job"}, {"project", "/p"}, {"mode", "eco"}, {"ttlSeconds", 5},
                          {"state", "waiting_user"}, {"wakeLease", false}, {"createdAt", 7}}));
    EXPECT_EQ(json.get<AgentIntent>(), intent);

    // These four keys are enough; state and lease take their defaults.
    const auto minimal = Json{{"id", "x"}, {"mode", "auto"}, {"ttlSeconds", 1}, {"createdAt", 2}}.get<AgentIntent>();
    EXPECT_EQ(minimal.state, AgentTaskState::running);
    EXPECT_FALSE(minimal.wakeLease);
    for (const char* key : {"id", "mode", "ttlSeconds", "createdAt"}) {
        // Starts from a full copy each time, so exactly one key is missing. This form throws where
        // the file reader would drop the element.
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(missing.get<AgentIntent>(), JsonError) << key;
    }
}

} // namespace
} // namespace qvn
