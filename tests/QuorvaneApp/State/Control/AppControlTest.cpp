#include "QuorvaneApp/State/Control/AppControl.hpp"

#include "../AppStateFixture.hpp"
#include "QuorvaneApp/State/AppState.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace qvn {
namespace {

namespace fs = std::filesystem;

using AppControlTest = testing::AppStateFixture;

// The control socket is often the first thing to need the configuration
// folder: the folders it makes are private, one it finds keeps its mode.
TEST_F(AppControlTest, MakesItsMissingFoldersPrivateAndLeavesExistingOnesAsTheyAre) {
    const fs::path shared = configDir() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path fresh = shared / "fresh" / "config";
    AppControl control(makeState().shared_from_this(), [] {}, fresh / "control.sock");

    ASSERT_TRUE(control.start());

    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(fresh.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, fs::perms(0755));
    control.stop();
}

} // namespace
} // namespace qvn
