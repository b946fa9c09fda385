/*
 * Checks the two ways of naming the app that launched a session: from signs in the environment and
 * project folder, and from the bundle folder around an executable. Both are run over tables of
 * cases and answer with a name and an optional bundle identifier, or with nothing when there is no
 * match. The empty answer is part of the contract, as it lets a caller go on to the next source.
 */
#include "QVNCore/Agents/LaunchingApp.hpp"

#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

// Three different signs lead to this same answer: a variable, a TERM_PROGRAM value and a project
// folder.
const LaunchingApp kOrca{"Orca", "com.stablyai.orca"};

TEST(LaunchingApp, SignsInTheEnvironmentAndProjectFolderInTheirOrder) {
    // Several rows carry two signs to fix the precedence: an ORCA variable wins over TERM_PROGRAM,
    // which wins over the bundle identifier. An unknown TERM_PROGRAM does not end the search,
    // whereas an unknown but non-empty bundle identifier does, serving as both name and
    // identifier. Letter case counts for the variable's name and the folder, but not for the value
    // "orca".
    const struct {
        const char* name;
        EnvironmentMap environment;
        const char* projectPath;
        std::optional<LaunchingApp> expected;
    } cases[] = {
        {"an ORCA variable beats TERM_PROGRAM", {{"ORCA_TOKEN", "x"}, {"TERM_PROGRAM", "iTerm.app"}}, "",
         kOrca},
        {"a lower-case orca variable is no sign", {{"orca_token", "x"}, {"TERM_PROGRAM", "iTerm.app"}}, "",
         LaunchingApp{"iTerm2", "com.googlecode.iterm2"}},
        {"TERM_PROGRAM orca in any case", {{"TERM_PROGRAM", "ORCA"}}, "", kOrca},
        {"TERM_PROGRAM Apple_Terminal", {{"TERM_PROGRAM", "Apple_Terminal"}}, "",
         LaunchingApp{"Terminal", "com.apple.Terminal"}},
        {"tmux has no bundle", {{"TERM_PROGRAM", "tmux"}}, "", LaunchingApp{"tmux", std::nullopt}},
        {"ghostty and the bundle table agree", {{"TERM_PROGRAM", "ghostty"}}, "",
         LaunchingApp{"Ghostty", "com.mitchellh.ghostty"}},
        {"TERM_PROGRAM beats the bundle identifier",
         {{"TERM_PROGRAM", "vscode"}, {"__CFBundleIdentifier", "com.apple.Terminal"}}, "",
         LaunchingApp{"Visual Studio Code", "com.microsoft.VSCode"}},
        {"an unknown TERM_PROGRAM falls through to the bundle identifier",
         {{"TERM_PROGRAM", "mystery"}, {"__CFBundleIdentifier", "com.microsoft.VSCodeInsiders"}}, "",
         LaunchingApp{"Visual Studio Code", "com.microsoft.VSCodeInsiders"}},
        {"a bundle identifier is matched exactly", {{"__CFBundleIdentifier", "net.kovidgoyal.kitty"}}, "",
         LaunchingApp{"kitty", "net.kovidgoyal.kitty"}},
        {"an unknown bundle identifier names itself", {{"__CFBundleIdentifier", "org.example.Pad"}}, "",
         LaunchingApp{"org.example.Pad", "org.example.Pad"}},
        {"an empty bundle identifier is passed over", {{"__CFBundleIdentifier", ""}}, "", std::nullopt},
        {"an Orca project folder", {{"TERM_PROGRAM", "mystery"}}, "/Users/me/orca/projects/site", kOrca},
        {"the folder is compared by text", {}, "/Users/me/Orca/projects/site", std::nullopt},
        {"no sign at all", {{"HOME", "/Users/me"}}, "/Users/me/app", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LaunchingApps::fromSigns(c.environment, c.projectPath), c.expected) << c.name;
    }
}

class EnclosingAppTest : public testing::PlatformFixture {};

// A helper nested in Editor.app has two bundles in its path, and the outer one must win, since
// that is the app a user knows.
TEST_F(EnclosingAppTest, OutermostBundleNamesTheApp) {
    writeRootFile("Applications/Editor.app/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "<key>CFBundleIdentifier</key><string>com.example.editor</string>\n</dict>\n</plist>\n");
    // Plain.app has no Info.plist, so its identifier stays empty. A folder named only ".app" still
    // counts as a bundle and is called "app"; a path without such a folder gives nothing.
    const struct {
        const char* path;
        std::optional<LaunchingApp> expected;
    } cases[] = {
        {"/Applications/Editor.app/Contents/Frameworks/Helper.app/Contents/MacOS/helper",
         LaunchingApp{"Editor", "com.example.editor"}},
        {"/Applications/Plain.app/Contents/MacOS/plain", LaunchingApp{"Plain", std::nullopt}},
        {"/Users/me/.app/tool", LaunchingApp{"app", std::nullopt}},
        {"/usr/local/bin/claude", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LaunchingApps::enclosing(c.path), c.expected) << c.path;
}

} // namespace
} // namespace qvn
