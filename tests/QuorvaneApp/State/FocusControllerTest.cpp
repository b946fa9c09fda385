/*
 * Runs a FocusController against real files in the fixture's config directory. The tests put
 * focus-shield.json or vault-manifest.json in place first, call load(), and then read the outcome
 * from the published snapshot and the files left on disk. Two further tests cover publishing
 * against a clock that the test moves by hand, and a save that cannot succeed and reports through
 * lastError.
 */
#include "QuorvaneApp/State/FocusController.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace qvn {
namespace {

namespace fs = std::filesystem;

class FocusControllerTest : public testing::PlatformFixture {
protected:
    ManualExecutor executor;

    void write(const std::string& name, const std::string& text) const { std::ofstream(configDir() / name) << text; }
    static std::string read(const fs::path& file) {
        std::ifstream stream(file);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
};

TEST_F(FocusControllerTest, UnreadableRulesAreKeptAsideAndTheDefaultsApply) {
    write("focus-shield.json", "{ not json");
    // A kept copy is already there, so the test also shows that setting the unreadable file aside
    // replaces an older one.
    write("focus-shield.json.corrupt", "an older copy");
    FocusController focus(executor);
    focus.load();
    EXPECT_EQ(read(configDir() / "focus-shield.json.corrupt"), "{ not json");
    EXPECT_FALSE(fs::exists(configDir() / "focus-shield.json"));
    EXPECT_EQ(focus.shield.config, FocusConfig{});
    EXPECT_EQ(focus.snapshot.value().loadWarning,
              "Focus settings were unreadable and were reset. The old file is kept as focus-shield.json.corrupt.");
    EXPECT_FALSE(focus.snapshot.value().vaultUnavailable);
}

TEST_F(FocusControllerTest, AnUnreadableManifestDisablesTheVaultAndJoinsItsText) {
    write("vault-manifest.json", "[1, 2");
    {
        // The inner scope destroys this controller before a second one loads the same directory
        // with both files broken. In that load the focus text comes first and the manifest text
        // follows it after a space.
        FocusController focus(executor);
        focus.load();
        EXPECT_TRUE(focus.snapshot.value().vaultUnavailable);
        const std::string warning = focus.snapshot.value().loadWarning.value_or("");
        EXPECT_TRUE(warning.starts_with("The vault manifest could not be read: ")) << warning;
        EXPECT_TRUE(warning.ends_with(". Vault actions are disabled until it is fixed.")) << warning;
    }
    write("focus-shield.json", "{ not json");
    FocusController focus(executor);
    focus.load();
    const std::string warning = focus.snapshot.value().loadWarning.value_or("");
    EXPECT_TRUE(warning.starts_with("Focus settings were unreadable and were reset. The old file is kept as "
                                    "focus-shield.json.corrupt. The vault manifest could not be read: "))
        << warning;
}

TEST_F(FocusControllerTest, ReadableFilesLoadWithoutWarningAndPublishOnlyChanges) {
    FocusShield saved(configDir() / "focus-shield.json");
    saved.config.blockedBundleIds = {"com.example.game"};
    saved.config.graceSeconds = 120;
    saved.save();
    // The clock lambda captures this variable by reference, so adding to it moves the controller's
    // time.
    double now = 1'000'000;
    FocusController::Setup setup;
    setup.now = [&] { return now; };
    FocusController focus(executor, std::move(setup));
    int notified = 0;
    const Subscription subscription = focus.snapshot.subscribe([&](const FocusSnapshot&) { ++notified; });
    focus.load();
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(focus.snapshot.value().loadWarning);
    EXPECT_EQ(focus.snapshot.value().blockedBundleIds, std::set<std::string>{"com.example.game"});
    EXPECT_EQ(focus.snapshot.value().graceSeconds, 120);
    focus.publish();
    EXPECT_EQ(notified, 1);

    focus.shield.startSession(1);
    focus.publish();
    EXPECT_TRUE(focus.snapshot.value().isActive);
    // The session started with 1 at 1,000,000 is over at 1,000,061. The count went from 1 to 2
    // when it started and reaches 3 when its end is published; publishing an equal snapshot
    // earlier added nothing.
    now += 61;
    focus.publish();  // a passed session end shows only from a publish on
    EXPECT_FALSE(focus.snapshot.value().isActive);
    EXPECT_EQ(notified, 3);
}

TEST_F(FocusControllerTest, AFailedSaveSetsLastError) {
    FocusController::Setup setup;
    setup.directory = configDir() / "file-not-folder" / "below";
    FocusController focus(executor, std::move(setup));
    // A regular file stands where a parent folder would have to be, so the directory below it
    // cannot be created and save() has to fail.
    std::ofstream(configDir() / "file-not-folder") << "x";
    focus.save();
    ASSERT_TRUE(focus.lastError);
    EXPECT_TRUE(focus.lastError->starts_with("Could not save focus settings: ")) << *focus.lastError;
}

} // namespace
} // namespace qvn
