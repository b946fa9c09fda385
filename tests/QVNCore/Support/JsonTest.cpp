/*
 * Pins down how JSON text becomes typed values and goes back to text. parseJson supplies many of
 * the values that the two writers, checkedInteger and the optional member readers are then checked
 * against. Failures in parsing, writing and member reading surface as JsonError, while
 * checkedInteger reports a value that does not fit as an empty optional.
 */
#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/JsonMembers.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace qvn {
namespace {

using nlohmann::json;

TEST(Json, ReadingKeepsBooleansIntegersAndFractionsApart) {
    EXPECT_TRUE(parseJson("true").is_boolean());
    EXPECT_TRUE(parseJson("-3").is_number_integer());
    EXPECT_TRUE(parseJson("18446744073709551615").is_number_unsigned());
    EXPECT_TRUE(parseJson("300.0").is_number_float());
    // This is 2^64, one more than the value two lines up, so it no longer fits an unsigned integer
    // and becomes a double.
    EXPECT_TRUE(parseJson("18446744073709551616").is_number_float()); // beyond 64 bits
    EXPECT_EQ(parseJson("\"caf\xC3\xA9\"").get<std::string>(), "caf\xC3\xA9");
}

TEST(Json, ReadingRejectsMalformedTextAndInvalidUtf8) {
    // Some cases fail on value or encoding, not grammar: 1e400 exceeds the range of a double, C0
    // AF is an overlong form of "/", and ED A0 80 encodes a surrogate, which UTF-8 forbids.
    for (const char* text : {"", "{", "{\"a\":1} x", "NaN", "1e400", "\"a\xFF\"", "\"\xC0\xAF\"",
                             "\"\xED\xA0\x80\"", "{'a':1}"}) {
        EXPECT_THROW(parseJson(text), JsonError) << text;
    }
}

TEST(Json, ReadingRefusesNestingDeeperThanTheLimitWithoutRecursing) {
    // Gives depth opening brackets and as many closing ones, so nested(2) is [[]]. The text is
    // well formed at any depth, which leaves the limit as the only reason to refuse it.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth)));
    EXPECT_THROW(parseJson(nested(kMaxJsonDepth + 1)), JsonError);
    EXPECT_THROW(parseJson("{\"x\":" + nested(100000) + "}"), JsonError);
}

TEST(Json, PrettyWritingSortsKeysAtEveryLevelAndKeepsTextAsIs) {
    const json value = parseJson(R"({"b":{"z":1,"a":[true,null]},"a":"x/y \u00e9 \u6f22"})");
    EXPECT_EQ(toPrettyJson(value),
              "{\n"
              "  \"a\": \"x/y \xC3\xA9 \xE6\xBC\xA2\",\n"
              "  \"b\": {\n"
              "    \"a\": [\n"
              "      true,\n"
              "      null\n"
              "    ],\n"
              "    \"z\": 1\n"
              "  }\n"
              "}\n");
    // Unlike the pretty form, the compact one ends without a newline.
    EXPECT_EQ(toCompactJson(value), "{\"a\":\"x/y \xC3\xA9 \xE6\xBC\xA2\",\"b\":{\"a\":[true,null],\"z\":1}}");
}

TEST(Json, NumbersReadBackAsTheSameValue) {
    EXPECT_EQ(toCompactJson(json(300.0)), "300.0");
    EXPECT_EQ(toCompactJson(json(300)), "300");
    for (const double value : {0.1, -0.0, 1e-300, 123456.789, 9007199254740993.0,
                               std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}) {
        const double back = parseJson(toCompactJson(json(value))).get<double>();
        // Comparing bytes catches a lost sign: -0.0 == 0.0 holds, but their bytes differ.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << value;
    }
}

TEST(Json, WritingRefusesInvalidUtf8) {
    EXPECT_THROW(toPrettyJson(json("bad\xFF")), JsonError);
}

// The stored-text limits count these bytes: a control character taking
// six is what lets a file outgrow a bound counted as received.
TEST(Json, StringBytesCountEachCharacterAsTheWritersEscapeIt) {
    // The five short escapes take two bytes each, hence 10, while 01 and 1F take six each, hence
    // 12. The NUL case is built with a length because a literal "\0" would convert to an empty
    // string.
    const struct {
        std::string text;
        std::size_t bytes;
    } cases[] = {
        {"", 0},
        {"com.example", 11},
        {"\"", 2},
        {"\\", 2},
        {"/", 1},
        {"\n\t\r\b\f", 10},
        {std::string(1, '\0'), 6},
        {"\x01\x1F", 12},
        {"\x7F", 1},
        {"\xC3\xA9", 2},
        {"\xF0\x9F\x98\x80", 4}, // outside the Basic Multilingual Plane
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(jsonStringBytes(test.text), test.bytes);
    }
    EXPECT_THROW(jsonStringBytes("a\xFF"), JsonError);
}

TEST(CheckedInteger, AcceptsExactlyTheValuesTheTargetHolds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { json value; std::optional<std::int64_t> asInt64; std::optional<std::int32_t> asInt32; std::optional<std::uint8_t> asUInt8; };
    // Kind and range both matter: 300.0 is accepted as 300, but 1.5, true and "3" are not.
    // 2147483648.0 is one above the 32-bit maximum, so only the 64-bit column holds it. As a
    // double, -2^63 is exactly the 64-bit minimum, while 2^63 is one past the maximum.
    const Case cases[] = {
        {json(300), 300, 300, std::nullopt},
        {json(300.0), 300, 300, std::nullopt},
        {json(-0.0), 0, 0, 0},
        {json(255), 255, 255, 255},
        {json(-1), -1, -1, std::nullopt},
        {json(1.5), std::nullopt, std::nullopt, std::nullopt},
        {json(2147483648.0), 2147483648, std::nullopt, std::nullopt},
        {json(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min(), std::nullopt, std::nullopt},
        {json(9223372036854775808.0), std::nullopt, std::nullopt, std::nullopt},
        {json(std::numeric_limits<std::uint64_t>::max()), std::nullopt, std::nullopt, std::nullopt},
        {json(std::numeric_limits<std::int64_t>::min()), std::numeric_limits<std::int64_t>::min(), std::nullopt, std::nullopt},
        {json(nan), std::nullopt, std::nullopt, std::nullopt},
        {json(inf), std::nullopt, std::nullopt, std::nullopt},
        {json(true), std::nullopt, std::nullopt, std::nullopt},
        {json("3"), std::nullopt, std::nullopt, std::nullopt},
        {json(nullptr), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkedInteger<std::int64_t>(c.value), c.asInt64) << c.value;
        EXPECT_EQ(checkedInteger<std::int32_t>(c.value), c.asInt32) << c.value;
        EXPECT_EQ(checkedInteger<std::uint8_t>(c.value), c.asUInt8) << c.value;
    }
    // 2^64 - 2048 is the largest double below 2^64. The next one is 2^64 itself, which is also
    // what the 64-bit maximum rounds to as a double, so a plain "not above the maximum" comparison
    // in doubles would let it through.
    EXPECT_EQ(checkedInteger<std::uint64_t>(json(18446744073709549568.0)), 18446744073709549568ull);
    EXPECT_EQ(checkedInteger<std::uint64_t>(json(18446744073709551616.0)), std::nullopt);
}

TEST(JsonMembers, AbsentOrNullGivesNothingAndAWrongKindThrowsNamingTheMember) {
    const json object = parseJson(R"({"flag":true,"nil":null,"count":300.0,"half":1.5,"word":"w",
                                      "list":["a","b"],"mixed":["a",1],"ints":[50,3,50],"bad":[1,true]})");
    // Comparing an optional with a plain value also proves it is engaged, since an empty optional
    // equals no value.
    EXPECT_EQ(optionalBool(object, "flag"), true);
    EXPECT_EQ(optionalBool(object, "nil"), std::nullopt);
    EXPECT_EQ(optionalBool(object, "missing"), std::nullopt);
    EXPECT_EQ(optionalInteger<std::int64_t>(object, "count"), 300);
    EXPECT_EQ(optionalNumber(object, "half"), 1.5);
    EXPECT_EQ(optionalString(object, "word"), "w");
    EXPECT_EQ(optionalStringArray(object, "list"), (std::vector<std::string>{"a", "b"}));
    // Order and the repeated 50 must survive.
    EXPECT_EQ(optionalIntegerArray<std::int64_t>(object, "ints"), (std::vector<std::int64_t>{50, 3, 50}));

    // Runs one read and expects a JsonError whose message holds the key in double quotes.
    // ADD_FAILURE does not end the test, so the remaining reads still run.
    const auto throwsNaming = [](auto read, const std::string& key) {
        try {
            read();
            ADD_FAILURE() << key << " was accepted";
        } catch (const JsonError& error) {
            EXPECT_NE(std::string(error.what()).find("\"" + key + "\""), std::string::npos) << error.what();
        }
    };
    throwsNaming([&] { optionalBool(object, "count"); }, "count");
    // 1.5 has a fraction and is refused here, though optionalNumber accepts the same member above.
    throwsNaming([&] { optionalInteger<std::int64_t>(object, "half"); }, "half");
    throwsNaming([&] { optionalInteger<std::int64_t>(object, "flag"); }, "flag");
    throwsNaming([&] { optionalNumber(object, "flag"); }, "flag");
    throwsNaming([&] { optionalString(object, "count"); }, "count");
    // One element of the wrong kind fails the whole array, and the error names the member that
    // holds it.
    throwsNaming([&] { optionalStringArray(object, "mixed"); }, "mixed");
    throwsNaming([&] { optionalStringArray(object, "word"); }, "word");
    throwsNaming([&] { optionalIntegerArray<std::int64_t>(object, "bad"); }, "bad");
}

} // namespace
} // namespace qvn
