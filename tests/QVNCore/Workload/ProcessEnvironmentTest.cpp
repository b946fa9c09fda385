/*
 * Checks how a process's environment is recovered from the raw bytes of its argument area. A
 * helper builds such an area from a count and some strings, and a table feeds the results to the
 * static parser. The other tests read a live child and pids that have nothing to give.
 */
#include "QVNCore/Workload/ProcessEnvironment.hpp"

#include "support/ChildGroup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace qvn {
namespace {

// An argument area as the kernel lays it out: count, path, then strings.
std::string area(std::int32_t argc, std::initializer_list<std::string> strings, bool terminateLast = true) {
    std::string bytes;
    const auto count = static_cast<std::uint32_t>(argc);
    // The count is stored as four bytes, lowest first, so 1 becomes 01 00 00 00. The unsigned copy
    // lets -1 go through the same shifts as FF FF FF FF.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((count >> shift) & 0xFF));
    // The explicit length keeps the padding: 13 characters of path and 3 NULs. Without it the
    // string would end at the first NUL.
    bytes += std::string("/usr/bin/tool\0\0\0", 16);
    for (const auto& text : strings) bytes += text + '\0';
    if (!terminateLast && !bytes.empty()) bytes.pop_back();
    return bytes;
}

TEST(ProcessEnvironment, ParsesTheArgumentArea) {
    // The first equals sign splits name from value. In the last case the literal is broken after
    // \x81 because the B that follows is a hex digit and would be read into the escape.
    const struct {
        const char* name;
        std::string bytes;
        EnvironmentMap expected;
    } cases[] = {
        {"later name wins, nameless and plain skipped, empty string passed over",
         area(1, {"tool", "A=B=C", "=X", "PLAIN", "", "A=D"}), {{"A", "D"}}},
        {"value with equals signs", area(1, {"tool", "FOO=bar=baz"}), {{"FOO", "bar=baz"}}},
        {"empty value", area(1, {"tool", "EMPTY="}), {{"EMPTY", ""}}},
        {"invalid UTF-8 ends the parse", area(0, {"A=1", "B=\xC3\x28", "C=3"}), {{"A", "1"}}},
        {"unterminated last string", area(0, {"A=1", "B=2"}, false), {{"A", "1"}}},
        {"two empty arguments take the NULs; the real ones become candidates",
         area(2, {"", "", "tool", "--flag=on", "HOME=/h"}), {{"--flag", "on"}, {"HOME", "/h"}}},
        {"negative count skips no arguments", area(-1, {"X=1"}), {{"X", "1"}}},
        {"count beyond the data", area(50, {"tool", "X=1"}), {}},
        {"only a count", std::string("\x01\x00\x00\x00", 4), {}},
        {"path without NUL", std::string("\x00\x00\x00\x00/usr/bin/tool", 17), {}},
        {"shorter than a count", std::string("\x01\x00", 2), {}},
        {"non-ASCII names and values", area(0, {"ÄRGER=größer"}), {{"ÄRGER", "größer"}}},
        {"an equals sign with a combining mark does not split",
         area(0, {"A=\xCC\x81" "B=1", "C=\xCC\x81"}), {{"A=\xCC\x81" "B", "1"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibprocProcessEnvironment::parseArgumentArea(c.bytes), c.expected) << c.name;
    }
}

TEST(ProcessEnvironment, ReadsTheVariablesOfAChild) {
    testing::ChildGroup child({"/bin/sleep", "30"}, std::vector<std::string>{"FOO=bar=baz", "EMPTY="});
    const LibprocProcessEnvironment reader;
    EnvironmentMap variables;
    // The child's pid can exist before its new program and variables are in place, so the read is
    // repeated until FOO shows up. The comparison of the whole map then fails on any variable
    // inherited from the test process.
    EXPECT_TRUE(testing::waitUntil([&] {
        variables = reader.environment(child.pid());
        return variables.count("FOO") == 1;
    }));
    EXPECT_EQ(variables, (EnvironmentMap{{"FOO", "bar=baz"}, {"EMPTY", ""}}));
}

// A pid that cannot be read gives an empty map, not an error.
TEST(ProcessEnvironment, NothingForSmallAndEndedPids) {
    const LibprocProcessEnvironment reader;
    EXPECT_TRUE(reader.environment(0).empty());
    EXPECT_TRUE(reader.environment(1).empty());
    EXPECT_TRUE(reader.environment(testing::pidOfEndedProcess()).empty());
}

} // namespace
} // namespace qvn
