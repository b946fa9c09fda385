/*
 * Checks how a JSON fixture is read into a SnapFixture, and how its view state is held against the
 * keys a view accepts. One test reads a well-filled fixture and an empty one; the others feed
 * faulty JSON and compare the exact text of the FixtureError. Reading is given no list of view
 * keys, so it is the separate checkViewState that refuses an unknown key inside "view".
 */
#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

// An accepted fixture gives a text too, so one let through by mistake shows up as a plain
// mismatch. An exception of another type is not caught here and fails the test.
std::string refusal(const nlohmann::json& fixture) {
    try {
        readSnapFixture(fixture);
    } catch (const FixtureError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(SnapFixture, ReadsTheEnvironmentMembersAndKeepsThePartFieldsAndViewState) {
    const SnapFixture fixture = readSnapFixture(nlohmann::json::parse(R"({
        "snapView": "kit", "now": "2026-12-14T05:52:54Z", "timeZone": "Asia/Shanghai",
        "lowMotion": true, "reduceMotion": true, "reduceTransparency": true, "systemGlass": true,
        "banner": {"text": "Hello", "tone": "warning"}, "view": {"pressed": true}})"));
    EXPECT_EQ(fixture.snapView, "kit");
    // The Z makes the time UTC, so timeZone does not shift it: 20801 days since 1970 are
    // 1797206400 seconds, and 05:52:54 adds 21174.
    EXPECT_EQ(fixture.now, 1797227574.0);
    EXPECT_EQ(fixture.timeZone, "Asia/Shanghai");
    EXPECT_TRUE(fixture.lowMotion && fixture.reduceMotion && fixture.reduceTransparency && fixture.systemGlass);
    EXPECT_EQ(fixture.partFields.at("banner").at("tone"), "warning");
    EXPECT_EQ(fixture.view, nlohmann::json::parse(R"({"pressed": true})"));

    const SnapFixture empty = readSnapFixture(nlohmann::json::object());
    EXPECT_FALSE(empty.snapView);
    EXPECT_FALSE(empty.lowMotion);
}

TEST(SnapFixture, AnUnknownMemberOrOneOfTheWrongTypeIsRefusedByName) {
    struct Case {
        const char* fixture;
        const char* refusal;
    };
    // The last fixture is an array, which has no member to blame, so its message speaks of the
    // fixture as a whole.
    const std::vector<Case> cases{
        {R"({"tooManyCats": 3})", R"(unknown member "tooManyCats")"},
        {R"({"lowMotion": "yes"})", R"("lowMotion" must be a Boolean)"},
        {R"({"snapView": 1})", R"("snapView" must be a text)"},
        {R"({"view": []})", R"("view" must be an object)"},
        {R"({"banner": "Hello"})", R"("banner" must be an object)"},
        {R"({"now": "yesterday"})", R"("now" must be a date-time such as "2026-12-14T05:52:54Z")"},
        {R"([])", "a fixture must be a JSON object"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(nlohmann::json::parse(c.fixture)), c.refusal) << c.fixture;
}

TEST(SnapFixture, ViewStateKeysMustBeTheViewsOwn) {
    const std::map<std::string, FixtureKind> keys{{"pressed", FixtureKind::boolean}};
    EXPECT_NO_THROW(checkViewState(nlohmann::json::parse(R"({"pressed": false})"), keys));
    try {
        checkViewState(nlohmann::json::parse(R"({"query": "x"})"), keys);
        FAIL() << "accepted";
    } catch (const FixtureError& error) {
        EXPECT_STREQ(error.what(), R"(unknown member "view.query")");
    }
    try {
        // A number does not pass for a Boolean, not even 1.
        checkViewState(nlohmann::json::parse(R"({"pressed": 1})"), keys);
        FAIL() << "accepted";
    } catch (const FixtureError& error) {
        EXPECT_STREQ(error.what(), R"("view.pressed" must be a Boolean)");
    }
}

} // namespace
} // namespace qvn
