#include "QVNCore/Agents/AgentProjectPath.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace qvn {
namespace {

TEST(AgentProjectPath, CanonicalForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {" \n\t ", ""},
        {"/", "/"},
        {"///", "/"},
        {"  /Users/me/app \n", "/Users/me/app"},
        {"/Users/me/app/", "/Users/me/app"},
        {"/Users/me/app//", "/Users/me/app"},
        {"/Users/me/./app", "/Users/me/app"},
        {"/Users/me/tmp/../app", "/Users/me/app"},
        {"/Users/me/app/.", "/Users/me/app"},
        {"/Users/me/app/..", "/Users/me"},
        {"/../..", "/"},
        {"/Users/me/my app", "/Users/me/my app"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(AgentProjectPath::canonical(input), expected) << '"' << input << '"';
    }
}

TEST(AgentProjectPath, RelativePathIsTakenFromTheCurrentFolder) {
    const std::string current = std::filesystem::current_path().string();
    const std::string expected = current == "/" ? "/work/app" : current + "/work/app";
    EXPECT_EQ(AgentProjectPath::canonical("work/./app/"), expected);
}

} // namespace
} // namespace qvn
