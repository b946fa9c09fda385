/*
 * Pins down how project paths are compared as text: canonical brings different spellings of a
 * folder to one form, name takes the last component, and matches decides whether a rule's folder
 * covers a path. The tables pass literal strings, so no folder named here has to exist on the
 * machine.
 */
#include "QVNCore/Agents/AgentProjectPath.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace qvn {
namespace {

TEST(AgentProjectPath, CanonicalForms) {
    // Blanks are trimmed only at the ends, so the one inside "my app" survives. A double dot takes
    // the component before it along, and /../.. stops at the root.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {" \n\t ", ""},
        {"/", "/"},
        {"///", "/"},
        {"  /Users/me/app \n", "/Users/me/app"},
        {"/Users/me/app/", "/Users/me/app"},
        {"/Users/me/app//", "/Users/me/app"},
        {"/w//app", "/w/app"},
        {"//w/.//app/", "/w/app"},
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
    // The root already ends in a slash, so plain joining would expect //work/app there.
    const std::string expected = current == "/" ? "/work/app" : current + "/work/app";
    EXPECT_EQ(AgentProjectPath::canonical("work/./app/"), expected);
}

TEST(AgentProjectPath, NameIsTheLastComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"/", "/"}, {"/Users/me/app", "app"}, {"/Users/me/my app", "my app"}, {"app", "app"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(AgentProjectPath::name(path), expected) << path;
}

TEST(AgentProjectPath, RuleCoversItsFolderAndWhatLiesInside) {
    // Covering goes by whole components and is case-sensitive: /a/b reaches /a/b/c but not /a/bc.
    const struct {
        const char* rule;
        const char* path;
        bool covers;
    } cases[] = {
        {"/a/b", "/a/b", true},  {"/a/b", "/a/b/c", true}, {"/a/b", "/a/bc", false},
        {"/a/b", "/a", false},   {"/a/b", "/A/B", false},  {"", "", false},
        {"", "/a", false},       {"/a", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentProjectPath::matches(c.rule, c.path), c.covers) << c.rule << " / " << c.path;
    }
}

} // namespace
} // namespace qvn
