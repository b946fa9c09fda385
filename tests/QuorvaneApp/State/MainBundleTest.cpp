/*
 * Builds fake app bundles in a temporary folder and checks the version, name, identifier and
 * resources folder read from them. It also checks that a bundle is found from the path of an
 * executable inside it.
 */
#include "QuorvaneApp/State/MainBundle.hpp"

#include "support/FakeAppBundle.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using testing::FakeAppBundle;
using testing::TempDir;

TEST(MainBundle, VersionAndNameAreTheirTextEntriesElseTheFallbacks) {
    struct Case {
        const char* label;
        std::optional<std::string> entries;
        std::string version;
        std::string name;
    };
    // A missing file, a missing key and a value that is not text all give the fallback. An empty
    // text is still text, so it is returned as it stands and does not become "2.2.0" or
    // "Quorvane".
    const std::vector<Case> cases{
        {"no Info.plist", std::nullopt, "2.2.0", "Quorvane"},
        {"no keys", "<key>CFBundleIdentifier</key><string>com.qvn.app</string>", "2.2.0", "Quorvane"},
        {"numbers", "<key>CFBundleShortVersionString</key><integer>3</integer>"
                    "<key>CFBundleDisplayName</key><real>1.5</real>", "2.2.0", "Quorvane"},
        {"texts", "<key>CFBundleShortVersionString</key><string>3.0.1</string>"
                  "<key>CFBundleDisplayName</key><string>Quorvane Beta</string>", "3.0.1", "Quorvane Beta"},
        {"empty texts", "<key>CFBundleShortVersionString</key><string></string>"
                        "<key>CFBundleDisplayName</key><string></string>", "", ""},
    };
    TempDir folder;
    for (std::size_t at = 0; at < cases.size(); ++at) {
        const Case& entry = cases[at];
        // The index gives each case a bundle name of its own, App0, App1 and so on, because they
        // share one folder.
        const FakeAppBundle app(folder.path(), "App" + std::to_string(at), entry.entries);
        const std::optional<MainBundle> bundle = MainBundle(app.path());
        EXPECT_EQ(appVersionString(bundle), entry.version) << entry.label;
        EXPECT_EQ(appDisplayName(bundle), entry.name) << entry.label;
    }
    // Having no bundle at all ends in the same fallback as a bundle without the entry.
    EXPECT_EQ(appVersionString(std::nullopt), "2.2.0");
}

TEST(MainBundle, FoundAroundAnExecutableInsideNameDotApp) {
    TempDir folder;
    const FakeAppBundle app(folder.path(), "Quorvane",
                            "<key>CFBundleIdentifier</key><string>com.qvn.Quorvane</string>");
    const auto bundle = MainBundle::around((app.path() / "Contents/MacOS/Quorvane").string());
    // Has to stop the test on failure, since the checks below dereference the optional.
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->path(), app.path());
    EXPECT_EQ(bundle->identifier(), "com.qvn.Quorvane");
    EXPECT_EQ(bundle->resourcesFolder(), app.path() / "Contents/Resources");
    // The test binary itself runs from the build tree.
    EXPECT_FALSE(MainBundle::ofRunningExecutable());
}

} // namespace
} // namespace qvn
