/*
 * Checks how an executable path becomes a label of kind app or binary, or no label when the filter
 * hides it. The kinds' stored texts and the filter's tables are pinned first, then whole paths go
 * through the static label function. The outermost .app folder names an app, and otherwise the
 * last path component names a binary.
 */
#include "QVNCore/Workload/ProcessLabel.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

using Kind = ProcessLabel::Kind;

TEST(ProcessLabel, KindTexts) {
    EXPECT_EQ(toString(Kind::app), "app");
    EXPECT_EQ(toString(Kind::binary), "bin");
    EXPECT_EQ(parseEnum<Kind>("app"), Kind::app);
    EXPECT_EQ(parseEnum<Kind>("bin"), Kind::binary);
    // Parsing is exact: the stored text is "bin", so the enumerator's own name, another case and a
    // trailing space are all refused.
    for (const char* other : {"binary", "App", "", "bin "}) EXPECT_FALSE(parseEnum<Kind>(other)) << other;
}

TEST(ProcessFilter, Tables) {
    EXPECT_EQ(ProcessFilter::hiddenPrefixes.front(), "/System/Library");
    EXPECT_EQ(ProcessFilter::hiddenPrefixes.back(), "/private/");
    // The count is pinned, so adding or removing a name means changing this number too. Names
    // compare by case, as "finder" shows.
    EXPECT_EQ(ProcessFilter::neverNames().size(), 11u);
    EXPECT_TRUE(ProcessFilter::neverNames().contains("QuorvaneApp"));
    EXPECT_FALSE(ProcessFilter::neverNames().contains("finder"));
}

TEST(ProcessFilter, LabelsForPaths) {
    const std::optional<ProcessLabel> none;
    // In the label column the outer braces make the optional and the inner ones the label.
    const struct {
        const char* path;
        std::optional<ProcessLabel> label;
    } cases[] = {
        {"Applications/Safari.app/Contents/MacOS/Safari", none},
        {"", none},
        {"/", none},
        {"//", none},
        {"/usr/local/bin/node", none},
        {"/usr", {{"usr", Kind::binary}}},
        {"/bin/zsh", none},
        {"/sbin/launchd", none},
        {"/sbinx/tool", none},
        {"/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", none},
        {"/System/Applications/Notes.app/Contents/MacOS/Notes", {{"Notes", Kind::app}}},
        {"/Library/AppleDiagnostics/tool", none},
        {"/Library/Application Support/X/agent", {{"agent", Kind::binary}}},
        {"/private/var/folders/x/tool", none},
        {"/Applications/Safari.app/Contents/MacOS/Safari", {{"Safari", Kind::app}}},
        {"/Users/me/bin/mytool", {{"mytool", Kind::binary}}},
        {"/Users/me/bin/mytool/", {{"mytool", Kind::binary}}},
        {"/Applications/Foo.app/Contents/Frameworks/Bar Helper.app/Contents/MacOS/Bar Helper", {{"Foo", Kind::app}}},
        {"/Applications/Foo.app/Contents/XPCServices/com.apple.Bar.xpc/Contents/MacOS/Bar", none},
        {"/Applications/Foo.app/Contents/XPCServices/com.applex.Bar.xpc/Contents/MacOS/Bar", {{"Foo", Kind::app}}},
        {"/Applications/Finder.app/Contents/MacOS/Finder", none},
        {"/Applications/Slack.app/Contents/Frameworks/Electron Framework", {{"Slack", Kind::app}}},
        {"/Applications/Electron.app/Contents/MacOS/Slack", none},
        {"/opt/tools/Electron", none},
        {"/opt/tools/electron", {{"electron", Kind::binary}}},
        {"/Users/me/.app/x", none},
        {"/Users/me/.apps/x", {{"x", Kind::binary}}},
        {"/Users/me/Projects/App.application/run", {{"run", Kind::binary}}},
        {"/Applications/Dock.app", none},
        {"/Applications/QuorvaneApp.app/Contents/MacOS/QuorvaneApp", none},
    };
    // Prefixes match as plain text: /sbinx/tool is hidden because it starts with /sbin, while /usr
    // alone is kept although paths below /usr/ are hidden. A com.apple. service inside another app
    // gets no label, but com.applex. does, so the dot counts. A folder named just .app leaves no
    // name to show and gives no label.
    for (const auto& c : cases) EXPECT_EQ(ProcessFilter::label(c.path), c.label) << c.path;
}

// File names from some file systems arrive decomposed; the label matches
// its composed spelling so the rule set for that app still finds it.
TEST(ProcessFilter, DecomposedNamesComposeToTheSameLabel) {
    // Here the é is one code point. The path with e followed by U+0301 can only equal it if the
    // name is composed on the way.
    const ProcessLabel cafe{"Caf\u00e9", Kind::app};
    EXPECT_EQ(ProcessFilter::label("/Applications/Caf\u00e9.app/Contents/MacOS/Cafe"), cafe);
    EXPECT_EQ(ProcessFilter::label("/Applications/Cafe\u0301.app/Contents/MacOS/Cafe"), cafe);
    // A combining mark turns the last letter of a prefix into another letter.
    EXPECT_EQ(ProcessFilter::label("/sbin\u0303a/tool"), (ProcessLabel{"tool", Kind::binary}));
}

} // namespace
} // namespace qvn
