/*
 * Pins how a coding tool is named and recognised. Stored names go out through toString and come
 * back only through an exact parseEnum, while detectHarness is looser: it takes the last part of a
 * path, ignores case and accepts an .exe ending.
 */
#include "QVNCore/Agents/AgentHarness.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(AgentHarness, StoredValuesAndDisplayNamesInCaseOrder) {
    const std::vector<AgentHarness> expected{AgentHarness::claude, AgentHarness::codex,
                                             AgentHarness::opencode, AgentHarness::unknown};
    // The lists below are matched by index, so this order has to hold first.
    EXPECT_EQ(allCases<AgentHarness>(), expected);
    const std::pair<const char*, const char*> texts[] = {
        {"claude", "Claude Code"}, {"codex", "Codex"}, {"opencode", "OpenCode"}, {"unknown", "Unknown"}};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(toString(expected[index]), texts[index].first);
        EXPECT_EQ(displayName(expected[index]), texts[index].second);
        EXPECT_EQ(parseEnum<AgentHarness>(texts[index].first), expected[index]);
    }
}

TEST(AgentHarness, ParsingIsExact) {
    // Case, outer spaces and the display name are all refused here, although detection forgives
    // case.
    for (const char* text : {"Claude", "CODEX", " codex", "codex ", "", "Claude Code"}) {
        EXPECT_EQ(parseEnum<AgentHarness>(text), std::nullopt) << text;
    }
}

TEST(AgentHarness, DetectsByTheExecutableNameAlone) {
    // A trailing slash is skipped, so "/usr/local/bin/claude/" still gives claude. Folders above
    // the last part don't count: the Claude.app path ends in node and gives nothing.
    const std::pair<const char*, std::optional<AgentHarness>> cases[] = {
        {"/opt/bin/Claude", AgentHarness::claude},
        {"CODEX.EXE", AgentHarness::codex},
        {"opencode", AgentHarness::opencode},
        {"/usr/local/bin/claude/", AgentHarness::claude},
        {"/Users/me/Claude.app/Contents/MacOS/node", std::nullopt},
        {"claude-code", std::nullopt},
        {"claude.exe.bak", std::nullopt},
        {"node", std::nullopt},
        {"/usr/bin/unknown", std::nullopt},
        {".exe", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(detectHarness(path), expected) << path;
    // unknown is a stored value but can't be detected.
    EXPECT_EQ(std::vector(detectedHarnesses.begin(), detectedHarnesses.end()),
              (std::vector{AgentHarness::claude, AgentHarness::codex, AgentHarness::opencode}));
}

} // namespace
} // namespace qvn
