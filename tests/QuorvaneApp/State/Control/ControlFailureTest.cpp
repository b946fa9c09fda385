/*
 * Exercises the checks that read a control command's arguments. The require functions either
 * return the converted value or throw a ControlFailure, which failureOf turns into its message so
 * that a test can compare it directly. isConfirmed and optionalFlag do not refuse input, so they
 * are called without it. Most values are parsed from JSON text or built in place, and no server or
 * state is involved.
 */
#include "QuorvaneApp/State/Control/ControlFailure.hpp"

#include "QVNCore/Support/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <variant>

namespace qvn {
namespace {

using nlohmann::json;

// The message a check fails with, or nothing when it passes.
std::optional<std::string> failureOf(const std::function<void()>& check) {
    // Only ControlFailure is caught; any other exception leaves the function and fails the running
    // test.
    try {
        check();
    } catch (const ControlFailure& failure) {
        EXPECT_EQ(failure.code(), "bad_request");
        return failure.message();
    }
    return std::nullopt;
}

TEST(ControlChecks, RequireIntReadsBooleansAndWholeFractionsAsIntegers) {
    struct Case {
        const char* text;
        std::variant<std::int64_t, std::string> expected;
    };
    // The limits of a signed 64-bit integer are accepted, and one past the maximum is refused, not
    // wrapped. Whether a value is a number is decided before whether it is whole: 30.5 "must be an
    // integer", while the text "30" "must be a number".
    const std::vector<Case> cases = {
        {"30", 30},
        {"30.0", 30},
        {"true", 1},
        {"false", 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"30.5", "n must be an integer."},
        {"9223372036854775808", "n must be an integer."},
        {"18446744073709551616", "n must be an integer."},
        {"1e300", "n must be an integer."},
        {"\"30\"", "n must be a number."},
        {"null", "n must be a number."},
        {"[30]", "n must be a number."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const json value = parseJson(test.text);
        std::int64_t read = 0;
        const auto failure = failureOf([&] { read = requireInt(value, "n"); });
        if (const auto* number = std::get_if<std::int64_t>(&test.expected)) {
            // Needed beside the value check: for "false" the expected 0 is also what read starts
            // with, so only the absent failure shows that the call returned.
            EXPECT_EQ(failure, std::nullopt);
            EXPECT_EQ(read, *number);
        } else {
            EXPECT_EQ(failure, std::get<std::string>(test.expected));
        }
    }
    // JSON text has no spelling for NaN or infinity, so these two are built directly.
    EXPECT_EQ(failureOf([] { requireInt(json(std::nan("")), "n"); }), "n must be an integer.");
    EXPECT_EQ(failureOf([] { requireInt(json(INFINITY), "n"); }), "n must be an integer.");
}

TEST(ControlChecks, RequireStringRefusesOnlyBlankTextAndReturnsItUntrimmed) {
    EXPECT_EQ(requireString(json("  padded  "), "name"), "  padded  ");
    EXPECT_EQ(requireString(json("\n\n"), "name"), "\n\n");
    EXPECT_EQ(requireString(json("\u2028"), "name"), "\u2028");
    // Spaces, tabs, U+3000 and U+00A0 count as blank, while the newlines and U+2028 above count as
    // text. Values that are not strings get the same message.
    for (const json& blank : {json("   "), json("\t\t"), json(""), json("\u3000\u00a0 "), json(nullptr), json(3)}) {
        SCOPED_TRACE(blank.dump());
        EXPECT_EQ(failureOf([&] { requireString(blank, "name"); }), "name must be a non-empty string.");
    }
}

TEST(ControlChecks, RequireBoolTakesBooleansAndNumbersOnly) {
    EXPECT_TRUE(requireBool(json(true), "on"));
    EXPECT_FALSE(requireBool(json(false), "on"));
    EXPECT_FALSE(requireBool(json(0), "on"));
    EXPECT_TRUE(requireBool(json(1), "on"));
    // Any fraction other than zero is true; cutting 0.5 down to an integer first would give false.
    EXPECT_TRUE(requireBool(json(0.5), "on"));
    EXPECT_EQ(failureOf([] { requireBool(json("true"), "on"); }), "on must be a boolean.");
    EXPECT_EQ(failureOf([] { requireBool(json(nullptr), "on"); }), "on must be a boolean.");
}

TEST(ControlChecks, ConfirmationAndFlagsNeverFail) {
    EXPECT_TRUE(isConfirmed(parseJson(R"({"confirm":true})")));
    EXPECT_TRUE(isConfirmed(parseJson(R"({"confirm":2})")));
    // A text "true", a missing member and even an array in place of the object all read as not
    // confirmed, without an exception.
    for (const char* text : {R"({"confirm":"true"})", R"({"confirm":0})", R"({"confirm":null})", "{}", "[]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isConfirmed(parseJson(text)));
    }
    // "no" is neither a boolean nor a number, so the default of true applies; a real false
    // overrides it.
    EXPECT_TRUE(optionalFlag(parseJson(R"({"all":"no"})"), "all", true));
    EXPECT_FALSE(optionalFlag(parseJson(R"({"all":false})"), "all", true));
}

} // namespace
} // namespace qvn
