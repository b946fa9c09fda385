/*
 * Builds small app bundles on disk and checks which file in their Resources folder is taken as the
 * icon. The icon name comes from the bundle's Info.plist, and the result is either the full path
 * of an existing file or nothing. A missing name, file, plist or bundle gives no icon, not an
 * error.
 */
#include "QuorvaneApp/State/Focus/AppIconLocator.hpp"

#include "support/FakeAppBundle.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;

class AppIconLocatorTest : public ::testing::Test {
protected:
    // A bundle naming `iconFile` (none when empty) with these files in its
    // Resources folder.
    fs::path bundle(const std::string& iconFile, const std::vector<std::string>& resources) {
        // A new name for each bundle, so a case cannot find resources left by an earlier one in
        // the shared folder.
        const std::string name = "App" + std::to_string(++count_);
        // An empty icon name still passes a plist text, an empty one; std::nullopt, used in the
        // last test, stands for no Info.plist at all.
        const testing::FakeAppBundle app(folder.path(), name,
                                         iconFile.empty() ? "" : testing::plistText("CFBundleIconFile", iconFile));
        fs::create_directories(app.path() / "Contents" / "Resources");
        for (const std::string& file : resources) std::ofstream(app.path() / "Contents" / "Resources" / file) << "x";
        return app.path();
    }

    testing::TempDir folder;

private:
    int count_ = 0;
};

TEST_F(AppIconLocatorTest, FindsTheNamedIconOrAPngOfItsBaseName) {
    struct Case {
        std::string iconFile;
        std::vector<std::string> resources;
        std::optional<std::string> expected;
    };
    // The exact name or its .icns wins over a PNG; "Logo.tiff" is missing, so Logo.png is taken.
    // Other icons are not guessed at, with or without a name. The last name points to a file one
    // level above Resources and is refused.
    const std::vector<Case> cases{
        {"AppIcon", {"AppIcon.icns"}, "AppIcon.icns"},
        {"AppIcon.icns", {"AppIcon.icns", "AppIcon.png"}, "AppIcon.icns"},
        {"AppIcon", {"AppIcon.png"}, "AppIcon.png"},
        {"Logo.tiff", {"Logo.png"}, "Logo.png"},
        {"Logo.png", {"Logo.png"}, "Logo.png"},
        {"AppIcon", {"Other.png"}, std::nullopt},
        {"", {"AppIcon.icns"}, std::nullopt},
        {"../Info.plist", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const fs::path app = bundle(c.iconFile, c.resources);
        const auto found = AppIconLocator::iconFile(app);
        if (c.expected) {
            EXPECT_EQ(found, app / "Contents" / "Resources" / *c.expected) << c.iconFile;
        } else {
            EXPECT_EQ(found, std::nullopt) << c.iconFile;
        }
    }
}

TEST_F(AppIconLocatorTest, ABundleWithoutInfoPlistHasNoIcon) {
    const testing::FakeAppBundle app(folder.path(), "Bare", std::nullopt);
    EXPECT_EQ(AppIconLocator::iconFile(app.path()), std::nullopt);
    EXPECT_EQ(AppIconLocator::iconFile(folder / "Missing.app"), std::nullopt);
}

} // namespace
} // namespace qvn
