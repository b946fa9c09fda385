/*
 * Drives the display-sleep query through two sources of state: output folders holding status and
 * dpms files, and an optional var/display.json under the platform root. The fixture points an
 * environment variable at its own DRM folder, so the outputs seen are the ones a test writes.
 * Every expectation asks again, so a file changed between two checks must show in the next answer.
 */
#include "platform/CoreGraphicsDisplay.hpp"

#include "support/PlatformFixture.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// A platform root of its own and a DRM folder the test fills.
class CoreGraphicsDisplayTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        ::setenv(platform::kDrmFolderVariable, drm_.path().c_str(), 1);
    }
    // The variable goes before the base teardown, in reverse of the setup, so that a later test in
    // this process does not inherit the path.
    void TearDown() override {
        ::unsetenv(platform::kDrmFolderVariable);
        PlatformFixture::TearDown();
    }
    void writeOutput(const std::string& name, const std::string& status, const std::string& dpms) const {
        const fs::path folder = drm_ / name;
        fs::create_directories(folder);
        std::ofstream(folder / "status") << status << "\n";
        std::ofstream(folder / "dpms") << dpms << "\n";
    }
    static bool asleep() { return platform::CGDisplayIsAsleep(platform::CGMainDisplayID()); }

    testing::TempDir drm_;
};

TEST_F(CoreGraphicsDisplayTest, FirstConnectedOutputDecides) {
    EXPECT_FALSE(asleep()) << "no output: awake";
    writeOutput("card0-HDMI-A-1", "disconnected", "Off");
    EXPECT_FALSE(asleep()) << "a disconnected output does not count";
    writeOutput("card0-eDP-1", "connected", "On");
    EXPECT_FALSE(asleep());
    const std::pair<const char*, bool> states[] = {{"Off", true}, {"Standby", true}, {"Suspend", true}, {"On", false}};
    for (const auto& [dpms, expected] : states) {
        writeOutput("card0-eDP-1", "connected", dpms);
        EXPECT_EQ(asleep(), expected) << dpms;
    }
    // Upper-case D sorts before lower-case e, so DP-2, which is off, decides over eDP-1, which is
    // on.
    writeOutput("card0-DP-2", "connected", "Off");
    writeOutput("card0-eDP-1", "connected", "On");
    EXPECT_TRUE(asleep()) << "card0-DP-2 comes first by name";
}

TEST_F(CoreGraphicsDisplayTest, RootStateComesFirstWhenItSaysSo) {
    writeOutput("card0-eDP-1", "connected", "On");
    // With the output on, true can come from the JSON alone; a non-boolean or missing value leaves
    // the answer awake.
    const std::pair<const char*, bool> cases[] = {
        {R"({"asleep": true})", true},
        {R"({"asleep": false})", false},
        {R"({"asleep": "yes"})", false},
        {R"({"other": true})", false},
    };
    for (const auto& [state, expected] : cases) {
        writeRootFile("var/display.json", state);
        EXPECT_EQ(asleep(), expected) << state;
    }
    // The output is now off, so awake can come from the JSON alone, and an empty object hands the
    // decision back to the output.
    writeOutput("card0-eDP-1", "connected", "Off");
    writeRootFile("var/display.json", R"({"asleep": false})");
    EXPECT_FALSE(asleep()) << "the root's word wins over the output";
    writeRootFile("var/display.json", "{}");
    EXPECT_TRUE(asleep());
}

} // namespace
} // namespace qvn
