/*
 * Checks the two ways sleep assertions are read: from a property-list dictionary keyed by pid, and
 * from the text that pmset prints. Small builders assemble the dictionaries, and a fixed current
 * time makes each held duration exact. Both forms keep the kinds that block sleep and one record
 * per pid and kind, but they differ in order: the dictionary form sorts by pid, the text form
 * follows its lines. Expected records list pid, name, held time, kind and reason, in that order.
 */
#include "QVNCore/Workload/SleepAssertionParser.hpp"

#include "QVNCore/Support/TimeCodec.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace qvn {
namespace {

using platform::PropertyList;
using std::chrono::seconds;
using WallClock = std::chrono::system_clock;

// Fixed rather than read from the system, so that a start of now minus 3725 s describes the same
// duration on every run.
const WallClock::time_point kAssertionNow = WallClock::time_point(seconds(1'800'000'000));

PropertyList text(std::string value) { return PropertyList{std::move(value)}; }
PropertyList integer(std::int64_t value) { return PropertyList{value}; }
// Dates in a property list count seconds from 2001, so the 1970-based time is converted first. A
// negative argument gives a start in the future.
PropertyList startedBefore(std::int64_t secondsAgo) {
    return PropertyList{PropertyList::Date{secondsSince2001(secondsSince1970(kAssertionNow - seconds(secondsAgo)))}};
}
PropertyList assertion(PropertyList::Dictionary members) { return PropertyList{std::move(members)}; }
PropertyList list(std::vector<PropertyList> assertions) { return PropertyList{PropertyList::Array(std::move(assertions))}; }

// As text "501" sorts before "88", so the expected order shows that pids are compared as numbers.
// The second PreventUserIdleSystemSleep of 501 is a repeat and the first one wins; PreventDiskIdle
// is not a kept kind. Keys 0, 1, "abc", -7 and 2147483648, one above the largest 32-bit signed
// value, give nothing. A start 3725 s ago reads 1:02:05, and one 60 s ahead reads 0:00:00.
TEST(SleepAssertionParserTest, DictionaryFormKeepsSleepBlockersOncePerPidAndKindOrderedByPid) {
    const PropertyList::Dictionary iokit{
        {"501",
         list({assertion({{"AssertType", text("PreventUserIdleSystemSleep")},
                           {"AssertName", text("first")},
                           {"Process Name", text("Mail")},
                           {"AssertStartWhen", startedBefore(3725)}}),
               assertion({{"AssertType", text("PreventUserIdleSystemSleep")}, {"AssertName", text("second")}}),
               assertion({{"AssertType", text("PreventDiskIdle")}, {"AssertName", text("disk")}}),
               assertion({{"AssertType", text("NoIdleSleepAssertion")},
                          {"HumanReadableReason", text("syncing")},
                          {"Details", text("ignored")}})})},
        {"88", list({assertion({{"AssertType", text("PreventSystemSleep")},
                                {"AssertName", text("backup")},
                                {"AssertStartWhen", startedBefore(-60)}})})},
        {"0", list({assertion({{"AssertType", text("PreventSystemSleep")}})})},
        {"1", list({assertion({{"AssertType", text("PreventSystemSleep")}})})},
        {"abc", list({assertion({{"AssertType", text("PreventSystemSleep")}})})},
        {"-7", list({assertion({{"AssertType", text("PreventSystemSleep")}})})},
        {"2147483648", list({assertion({{"AssertType", text("PreventSystemSleep")}})})},
    };
    EXPECT_EQ(SleepAssertionParser::parse(iokit, kAssertionNow),
              (std::vector<SleepAssertion>{
                  {88, "backup", "0:00:00", "PreventSystemSleep", "backup"},
                  {501, "Mail", "1:02:05", "PreventUserIdleSystemSleep", "first"},
                  {501, "pid 501", "\u2014", "NoIdleSleepAssertion", "syncing"},
              }));
}

// The name falls back from Process Name to AssertName to "pid N". The reason falls back from
// AssertName to HumanReadableReason to Details, then to empty text.
TEST(SleepAssertionParserTest, DictionaryFieldFallbacks) {
    struct Case {
        PropertyList::Dictionary members;
        std::string name;
        std::string reason;
        std::string held;
    };
    const PropertyList::Dictionary kind{{"AssertType", text("PreventUserIdleDisplaySleep")}};
    // Adds the kind to each case, since an assertion without an accepted kind would be dropped
    // before its other fields mattered.
    const auto with = [&](PropertyList::Dictionary extra) {
        extra.insert(kind.begin(), kind.end());
        return extra;
    };
    // A missing start shows a dash, whereas a NaN start shows 0:00:00. The start of -1e300 is held
    // for the largest 64-bit count of seconds, 9223372036854775807: that is 2562047788015215 hours
    // with 1807 s left over, hence 30:07.
    for (const auto& [members, name, reason, held] : {
             Case{with({{"Process Name", text("zoom")}, {"AssertName", text("call")}}), "zoom", "call", "\u2014"},
             Case{with({{"AssertName", text("call")}}), "call", "call", "\u2014"},
             Case{with({{"Details", text("playing")}}), "pid 600", "playing", "\u2014"},
             Case{with({{"HumanReadableReason", text("video")}, {"Details", text("playing")}}), "pid 600", "video",
                  "\u2014"},
             // Values of another type count as missing.
             Case{with({{"Process Name", integer(5)}, {"AssertName", integer(6)}, {"AssertStartWhen", integer(7)}}),
                  "pid 600", "", "\u2014"},
             Case{with({{"AssertStartWhen", startedBefore(0)}}), "pid 600", "", "0:00:00"},
             // A start beyond any clock saturates rather than overflowing.
             Case{with({{"AssertStartWhen", PropertyList{PropertyList::Date{-1e300}}}}), "pid 600", "",
                  "2562047788015215:30:07"},
             Case{with({{"AssertStartWhen", PropertyList{PropertyList::Date{std::nan("")}}}}), "pid 600", "",
                  "0:00:00"},
         }) {
        const auto parsed = SleepAssertionParser::parse({{"600", list({assertion(members)})}}, kAssertionNow);
        ASSERT_EQ(parsed.size(), 1u) << name;
        EXPECT_EQ(parsed[0], (SleepAssertion{600, name, held, "PreventUserIdleDisplaySleep", reason}));
    }
}

TEST(SleepAssertionParserTest, DictionaryPidComesFromTheAssertionWhenItHoldsAWholeNumber) {
    const auto entry = [](PropertyList pid, const char* kind) {
        return assertion({{"AssertType", text(kind)}, {"AssertPID", std::move(pid)}});
    };
    const auto parsed = SleepAssertionParser::parse(
        {{"700", list({entry(integer(42), "PreventSystemSleep"), entry(text("43"), "PreventSystemSleep"),
                       entry(PropertyList{7.5}, "NoIdleSleepAssertion"), entry(PropertyList{44.0}, "PreventSystemSleep"),
                       entry(integer(1LL << 40), "PreventUserIdleSystemSleep")})},
         // The identity is the assertion's pid, so this repeats 42's.
         {"800", list({entry(integer(42), "PreventSystemSleep")})}},
        kAssertionNow);
    std::vector<std::string> ids;
    for (const auto& record : parsed) ids.push_back(record.id());
    // Three records share pid 700 and keep the order they had in the list, so the sort by pid must
    // not reorder equal pids.
    EXPECT_EQ(ids, (std::vector<std::string>{"42:PreventSystemSleep", "44:PreventSystemSleep", "700:PreventSystemSleep",
                                             "700:NoIdleSleepAssertion", "700:PreventUserIdleSystemSleep"}));
}

// One stray value spoils its whole list: 300 gives nothing although its first element is valid. A
// bare dictionary (301) and plain text (302) are not lists, which leaves 303.
TEST(SleepAssertionParserTest, DictionarySkipsValuesThatAreNotListsOfDictionaries) {
    const auto blocker = assertion({{"AssertType", text("PreventSystemSleep")}});
    const auto parsed = SleepAssertionParser::parse(
        {{"300", list({blocker, text("stray")})}, {"301", blocker}, {"302", text("x")}, {"303", list({blocker})}},
        kAssertionNow);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].pid, 303);
}

// Fractions of a second are cut off, not rounded, so 59.9 reads 0:00:59. Hours do not wrap into
// days: 360000 s is 100:00:00. A negative duration reads as zero.
TEST(SleepAssertionParserTest, HeldDescription) {
    struct Case {
        double secondsHeld;
        const char* expected;
    };
    for (const auto& [secondsHeld, expected] : {Case{0, "0:00:00"}, Case{59.9, "0:00:59"}, Case{3725, "1:02:05"},
                                                Case{360000, "100:00:00"}, Case{-30, "0:00:00"}}) {
        // Casting to the clock's own tick keeps the result an ordinary time_point; subtracting a
        // double duration directly would give one that counts in floating point.
        const auto since =
            kAssertionNow - std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(secondsHeld));
        EXPECT_EQ(SleepAssertionParser::heldDescription(since, kAssertionNow), expected) << secondsHeld;
    }
    // The four are the kinds kept in the tests above: PreventUserIdleSystemSleep,
    // PreventUserIdleDisplaySleep, PreventSystemSleep and NoIdleSleepAssertion.
    EXPECT_EQ(SleepAssertionParser::acceptedKinds.size(), 4u);
}

// Pid 812 stays ahead of 97 because lines are not sorted. Dropped are the summary and timeout
// lines, the second idle-sleep line of 812, the disk kind, an owner name containing a closing
// parenthesis and a pid too large for pid_t. Held times are copied as printed, so "1:2:3" is not
// padded, and an empty name is accepted as an empty reason.
TEST(SleepAssertionParserTest, TextFormReadsOwnerLinesInTheirOrder) {
    const std::string output =
        "2026-12-14 07:04:12 +0000 \n"
        "Assertion status system-wide:\n"
        "   PreventUserIdleSystemSleep     1\n"
        "Listed by owning process:\n"
        "   pid 812(caffeinate): [0x0000a1b200019c3f] 00:01:05 PreventUserIdleSystemSleep named: "
        "\"caffeinate command-line tool\" \n"
        "\tTimeout will fire in 3535 secs Action=TimeoutActionRelease\n"
        "   pid 97(coreaudiod): [0x0000000100008001] 12:00:00 PreventUserIdleSystemSleep named: \"audio\" \n"
        "   pid 812(caffeinate): [0x0000a1b200019c40] 00:02:00 PreventUserIdleSystemSleep named: \"again\" \n"
        "   pid 812(caffeinate): [0x0000a1b200019c41] 00:00:09 PreventDiskIdle named: \"disk\" \n"
        "   pid 640(odd)name): [0x0000000000000002] 00:00:01 PreventSystemSleep named: \"paren\" \n"
        "   pid 99999999999(big): [0x0000000000000003] 00:00:01 PreventSystemSleep named: \"too big\" \n"
        "   pid 450(Music): [0x0000000000000004] 1:2:3 NoIdleSleepAssertion named: \"\" \n"
        "No kernel assertions.\n";
    EXPECT_EQ(SleepAssertionParser::parse(output),
              (std::vector<SleepAssertion>{
                  {812, "caffeinate", "00:01:05", "PreventUserIdleSystemSleep", "caffeinate command-line tool"},
                  {97, "coreaudiod", "12:00:00", "PreventUserIdleSystemSleep", "audio"},
                  {450, "Music", "1:2:3", "NoIdleSleepAssertion", ""},
              }));
    EXPECT_TRUE(SleepAssertionParser::parse("").empty());
}

// Two million characters would exhaust the stack of a matcher that recurses once per character, so
// the line parser has to handle length without depth.
TEST(SleepAssertionParserTest, TextFormSurvivesAVeryLongReason) {
    const std::string reason(2'000'000, 'r');
    const auto parsed = SleepAssertionParser::parse(
        "   pid 5(x): [0x1] 00:00:01 PreventSystemSleep named: \"" + reason + "\" \n");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].reason.size(), reason.size());
}

} // namespace
} // namespace qvn
