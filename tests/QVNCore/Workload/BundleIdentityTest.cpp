/*
 * Checks how the app bundle around a program is found from the program's path, and how its
 * identifier and executable name are read from Contents/Info.plist. The fixture's root stands in
 * for the system folders, so /Applications in a call means a folder below that root. One case uses
 * a bundle in a temporary folder instead, addressed by its real path.
 */
#include "QVNCore/Workload/BundleIdentity.hpp"

#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Wraps the members in a complete property list, so a case states just the keys it is about. They
// go in unescaped and have to be well-formed XML themselves.
std::string infoPlist(std::string_view members) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
)") + std::string(members) +
           "</dict>\n</plist>\n";
}

TEST(BundleIdentity, BundlePathIsTheOutermostBundle) {
    // A helper app inside another belongs to the outer one, so B.app within A.app gives
    // /Applications/A.app. The folder ".apps" is no bundle, because the ending has to be exactly
    // ".app". Doubled and final slashes are gone from the answer.
    const struct {
        const char* processPath;
        std::optional<std::string> bundle;
    } cases[] = {
        {"/usr/bin/caffeinate", std::nullopt},
        {"", std::nullopt},
        {"/Users/me/.apps/tool", std::nullopt},
        {"/Applications/Safari.app/Contents/MacOS/Safari", "/Applications/Safari.app"},
        {"/Applications/A.app/Contents/Library/LoginItems/B.app/Contents/MacOS/B", "/Applications/A.app"},
        {"/Applications//A.app/", "/Applications/A.app"},
        {"/Users/me/Build/Tool.app/Contents/MacOS/Tool", "/Users/me/Build/Tool.app"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BundleIdentity::bundlePath(c.processPath), c.bundle) << c.processPath;
    }
}

class BundleMetadataTest : public testing::PlatformFixture {
protected:
    void writeInfo(const std::string& bundle, std::string_view text) {
        writeRootFile("Applications/" + bundle + "/Contents/Info.plist", text);
    }
};

TEST_F(BundleMetadataTest, ReadsIdentifierAndExecutableOfASystemAppFolder) {
    writeInfo("Fake.app", infoPlist("<key>CFBundleIdentifier</key><string>com.example.fake</string>\n"
                                    "<key>CFBundleExecutable</key><string>Fake Runner</string>\n"
                                    "<key>CFBundleVersion</key><integer>3</integer>\n"));
    const BundleMetadata expected{"com.example.fake", "Fake Runner"};
    EXPECT_EQ(BundleIdentity::metadata("/Applications/Fake.app"), expected);
    EXPECT_EQ(BundleIdentity::metadata("/Applications/Fake.app/"), expected);
    EXPECT_EQ(BundleIdentity::bundleId("/Applications/Fake.app"), "com.example.fake");
    EXPECT_EQ(BundleIdentity::bundleIdForProcessPath("/Applications/Fake.app/Contents/MacOS/Fake Runner"),
              "com.example.fake");
    // This path lies in /Applications but passes through no .app folder, so there is no bundle to
    // ask.
    EXPECT_EQ(BundleIdentity::bundleIdForProcessPath("/Applications/Fake Runner"), std::nullopt);
}

TEST_F(BundleMetadataTest, UnusableValuesAndFilesGiveAbsentFields) {
    // The two fields fail separately: an empty identifier is absent while "Runner" is still read,
    // and a number as the executable leaves the identifier usable.
    writeInfo("EmptyId.app", infoPlist("<key>CFBundleIdentifier</key><string></string>\n"
                                       "<key>CFBundleExecutable</key><string>Runner</string>\n"));
    writeInfo("NumberExe.app", infoPlist("<key>CFBundleIdentifier</key><string>com.example.n</string>\n"
                                         "<key>CFBundleExecutable</key><integer>7</integer>\n"));
    writeInfo("Broken.app", "<plist><dict><key>CFBundleIdentifier</key>");
    // Well-formed, but with a list at the top there are no keys to look up.
    writeInfo("Array.app", R"(<plist version="1.0"><array><string>com.example.a</string></array></plist>)");
    fs::create_directories(root() / "Applications/NoInfo.app/Contents");
    // A folder takes the place of the file, so the path exists and yet cannot be read as a file.
    fs::create_directories(root() / "Applications/Folder.app/Contents/Info.plist");

    // "Applications/EmptyId.app" is the bundle of the first row without its leading slash. It
    // gives nothing, so a relative path is not resolved against the root.
    const struct {
        const char* bundle;
        BundleMetadata metadata;
    } cases[] = {
        {"/Applications/EmptyId.app", {std::nullopt, "Runner"}},
        {"/Applications/NumberExe.app", {"com.example.n", std::nullopt}},
        {"/Applications/Broken.app", {}},
        {"/Applications/Array.app", {}},
        {"/Applications/NoInfo.app", {}},
        {"/Applications/Folder.app", {}},
        {"/Applications/Missing.app", {}},
        {"Applications/EmptyId.app", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BundleIdentity::metadata(c.bundle), c.metadata) << c.bundle;
}

// An app run from any other folder (a build output, a download) is read where
// it lies.
TEST_F(BundleMetadataTest, ReadsABundleOutsideTheSystemFolders) {
    const testing::TempDir elsewhere;
    const fs::path bundle = elsewhere / "Built.app";
    fs::create_directories(bundle / "Contents");
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before it is read below.
    std::ofstream(bundle / "Contents/Info.plist")
        << infoPlist("<key>CFBundleIdentifier</key><string>com.example.built</string>\n");
    // No program is written here; the path alone has to lead to the bundle.
    const std::string processPath = (bundle / "Contents/MacOS/Built").string();
    EXPECT_EQ(BundleIdentity::bundlePath(processPath), bundle.string());
    EXPECT_EQ(BundleIdentity::metadata(bundle.string()), (BundleMetadata{"com.example.built", std::nullopt}));
    EXPECT_EQ(BundleIdentity::bundleIdForProcessPath(processPath), "com.example.built");
}

} // namespace
} // namespace qvn
