/*
 * Drives AppVault through moving app bundles into a vault folder and back, with a JSON manifest as
 * the record of the moves. The fixture supplies the paths and a fixed clock; the tests build small
 * bundles on disk, call the vault and then compare where the bundle lies, whether it has the
 * hidden flag and what the entries and the manifest say. Failures are staged with real files, such
 * as a folder standing where the manifest should go. A refused or failed move must leave the
 * bundle where it was, and a load must settle a move that was cut short.
 */
#include "QVNCore/Services/AppVault.hpp"

#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/HeldFolder.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "platform/HiddenFlag.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// 2026-01-01T00:00:00Z, 788918400 seconds after 2001 began.
constexpr double kVaultedAt = 1767225600.0;

// Makes the parent folders first, so a test can name a path several levels deep. The stream is a
// temporary, so the text is flushed and the file closed before the function returns.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An application bundle folder; without an identifier it has no Info.plist.
fs::path makeBundle(const fs::path& bundle, const std::optional<std::string>& bundleId) {
    // Gives the bundle a Contents folder even without an Info.plist, so the tests can look for
    // Contents to see whether a bundle is still whole.
    writeFile(bundle / "Contents" / "MacOS" / "tool", "#!/bin/sh\n");
    if (bundleId) {
        writeFile(bundle / "Contents" / "Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
                      testing::plistText("CFBundleIdentifier", *bundleId) + "\n</dict>\n</plist>\n");
    }
    return bundle;
}

// Returns the VaultError thrown by the action, or nullopt if it finished. Other exceptions pass
// through and fail the test, so a file system error cannot be taken for a refusal.
template <class Action>
std::optional<VaultError> vaultErrorOf(Action&& action) {
    try {
        action();
    } catch (const VaultError& error) {
        return error;
    }
    return std::nullopt;
}

class AppVaultTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        applications_ = root() / "Applications";
        manifest_ = configDir() / AppVault::kManifestFileName;
    }

    // The vault folder stays under configDir() whatever manifest path is given, so a test can
    // spoil the manifest's place without changing where bundles go. The fixed clock lets hiddenAt
    // be compared exactly.
    AppVault makeVault(const fs::path& manifest) const {
        return AppVault(manifest, configDir() / AppVault::kVaultFolderName, AppVault::defaultApplicationRoots(),
                        [] { return kVaultedAt; });
    }
    AppVault makeVault() const { return makeVault(manifest_); }
    // The vault names a bundle's folder after its identifier, not after the app: Tool.app with
    // com.example.tool lands in com.example.tool.app.
    fs::path destination(const std::string& bundleId) const {
        return configDir() / AppVault::kVaultFolderName / (bundleId + ".app");
    }

    // One of the two default roots; the other is the Applications folder under home().
    fs::path applications_;
    fs::path manifest_;
};

TEST(AppVaultBundleIdTest, UsableIdentifiers) {
    // The limit is 200 characters: the same letter repeated passes at 200 and fails at 201. The
    // identifier becomes a folder name in the vault, so a slash would change the path. A hyphen
    // may lead but not end the text, and the last row catches a check that overlooks a final
    // newline.
    const struct {
        std::string bundleId;
        bool usable;
    } cases[] = {
        {"com.example.App", true},       {"-a", true},
        {"a_b-c.9", true},               {std::string(200, 'a'), true},
        {std::string(201, 'a'), false},  {"", false},
        {"com.example.app.", false},     {"com.example.app-", false},
        {"com.example my", false},       {"com.exämple.app", false},
        {"com/example/app", false},      {"com.example.app\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AppVault::isUsableBundleId(c.bundleId), c.usable) << c.bundleId;
}

TEST_F(AppVaultTest, DefaultRootsAreTheMappedApplicationsFolderAndTheHomeOne) {
    EXPECT_EQ(AppVault::defaultApplicationRoots(), (std::vector<fs::path>{applications_, home() / "Applications"}));
}

TEST_F(AppVaultTest, EligibilityTable) {
    makeBundle(applications_ / "Utilities" / "Tool.app", "com.example.tool");
    // Inner.app lies below the applications root but inside another .app, which makes it a part of
    // that app and not one that can be vaulted by itself.
    makeBundle(applications_ / "Tool.app" / "Contents" / "Library" / "Inner.app", "com.example.inner");
    makeBundle(applications_ / "TOOL2.APP", "com.example.tool2");
    makeBundle(home() / "Applications" / "Mine.app", "com.example.mine");
    makeBundle(applications_ / "Folder", "com.example.folder");
    makeBundle(root() / "System" / "Applications" / "Calculator.app", "com.example.calc");
    const fs::path elsewhere = makeBundle(home() / "Elsewhere" / "Far.app", "com.example.far");
    writeFile(applications_ / "Plain.app", "not a folder");
    // Links are followed before the place is judged. Linked.app stands in the applications folder
    // but leads to Elsewhere, so it counts as outside; Alias.app leads to a bundle within the root
    // and stays eligible.
    fs::create_directory_symlink(elsewhere, applications_ / "Linked.app");
    fs::create_directory_symlink(applications_ / "Utilities" / "Tool.app", applications_ / "Alias.app");

    // The rows also fix which answer wins. For the same absent Gone.app, com.apple.gone gives
    // systemApp and com.example.gone gives missing, so the identifier is judged before the bundle
    // is looked for. The path is normalised as text too: Utilities/./x/../Tool.app/ is accepted
    // although there is no folder x.
    const struct {
        std::string bundleId;
        std::string path;
        VaultEligibility expected;
    } cases[] = {
        {"com.example.tool", (applications_ / "Utilities/Tool.app").string(), VaultEligibility::eligible},
        {"com.example.tool", (applications_ / "Utilities/./x/../Tool.app/").string(), VaultEligibility::eligible},
        {"com.example.tool2", (applications_ / "TOOL2.APP").string(), VaultEligibility::eligible},
        {"com.example.mine", (home() / "Applications/Mine.app").string(), VaultEligibility::eligible},
        {"com.example.alias", (applications_ / "Alias.app").string(), VaultEligibility::eligible},
        {"com.example.inner", (applications_ / "Tool.app/Contents/Library/Inner.app").string(),
         VaultEligibility::outsideApplications},
        {"com.example.root", applications_.string(), VaultEligibility::outsideApplications},
        {"com.example.plain", (applications_ / "Plain.app").string(), VaultEligibility::outsideApplications},
        {"com.example.folder", (applications_ / "Folder").string(), VaultEligibility::outsideApplications},
        {"com.example.far", (applications_ / "Linked.app").string(), VaultEligibility::outsideApplications},
        {"com.example.far", elsewhere.string(), VaultEligibility::outsideApplications},
        {"com.example.gone", (applications_ / "Gone.app").string(), VaultEligibility::missing},
        {"com.example.gone", "", VaultEligibility::missing},
        {"com.apple.gone", (applications_ / "Gone.app").string(), VaultEligibility::systemApp},
        {"com.example.calc", (root() / "System/Applications/Calculator.app").string(), VaultEligibility::systemApp},
        {"com.example.calc", "/System/Applications/Calculator.app", VaultEligibility::systemApp},
        {"com.example.calc", "/System/Applications", VaultEligibility::systemApp},
    };
    const AppVault vault = makeVault();
    for (const auto& c : cases) EXPECT_EQ(vault.eligibility(c.bundleId, c.path), c.expected) << c.path;
}

TEST_F(AppVaultTest, VaultAndRestoreRoundTrip) {
    const fs::path bundle = makeBundle(applications_ / "Tool.app", "com.example.tool");
    AppVault vault = makeVault();

    // The path is given with a needless "./", yet the entry must hold the plain one, since restore
    // takes the bundle's destination from the entry.
    const VaultEntry entry = vault.vault("com.example.tool", "Tool", (applications_ / "./Tool.app").string());
    const VaultEntry expected{"com.example.tool", "Tool", bundle.string(), destination("com.example.tool").string(),
                              kVaultedAt};
    EXPECT_EQ(entry, expected);
    EXPECT_EQ(vault.entries(), std::vector<VaultEntry>{expected});
    EXPECT_FALSE(fs::exists(bundle));
    EXPECT_TRUE(fs::exists(destination("com.example.tool") / "Contents" / "Info.plist"));
    EXPECT_TRUE(platform::hasHiddenFlag(destination("com.example.tool")));
    // The file counts hiddenAt from 2001, so 1767225600 becomes 1767225600 - 978307200 =
    // 788918400. The keys are in sorted order, and a finished move leaves no "pending" key behind.
    EXPECT_EQ(readWholeFile(manifest_), "[\n"
                                   "  {\n"
                                   "    \"bundleId\": \"com.example.tool\",\n"
                                   "    \"hiddenAt\": 788918400.0,\n"
                                   "    \"name\": \"Tool\",\n"
                                   "    \"originalPath\": \"" + bundle.string() + "\",\n"
                                   "    \"vaultPath\": \"" + destination("com.example.tool").string() + "\"\n"
                                   "  }\n"
                                   "]\n");

    // This vault knows only what the manifest holds, so equal entries show that nothing is lost in
    // the file, and the restore below runs on loaded data alone.
    AppVault reloaded = makeVault();
    reloaded.load();
    EXPECT_EQ(reloaded.entries(), vault.entries());

    EXPECT_EQ(reloaded.restore("com.example.tool"), bundle);
    EXPECT_TRUE(fs::exists(bundle / "Contents" / "Info.plist"));
    EXPECT_FALSE(platform::hasHiddenFlag(bundle));
    EXPECT_FALSE(fs::exists(destination("com.example.tool")));
    EXPECT_EQ(reloaded.entries(), std::vector<VaultEntry>{});
    // The emptied vault is written as an empty array; the manifest is not deleted.
    EXPECT_EQ(readWholeFile(manifest_), "[]\n");
}

// The manifest records the vault by its path, so a vault whose manifest is
// kept in the held configuration folder is used only while that path leads
// there: moved, replaced or removed, the folder gets no app, the path gets
// no folder made again, and the app stays where it was.
TEST_F(AppVaultTest, AVaultInTheHeldFolderIsUsedOnlyWhileItsPathLeadsThere) {
    const fs::path away = configDir().parent_path() / "config-away";
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"moved", [&] { fs::rename(configDir(), away); }},
        {"replaced",
         [&] {
             fs::rename(configDir(), away);
             fs::create_directory(configDir());
         }},
        {"removed", [&] { fs::remove_all(configDir()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(configDir());
        const fs::path bundle = makeBundle(applications_ / "Tool.app", "com.example.tool");
        // The descriptor stays with the folder that was opened, even after a rename, while
        // configDir() is looked up anew at each use. The vault has to notice when the two no
        // longer lead to the same folder.
        auto held = std::make_shared<const HeldFolder>(
            platform::FileDescriptor(::open(configDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), configDir());
        AppVault vault({held, AppVault::kManifestFileName}, configDir() / AppVault::kVaultFolderName,
                       AppVault::defaultApplicationRoots(), [] { return kVaultedAt; });
        vault.load();
        // One full round trip shows that this vault works while the path is still good, so the
        // refusal further down can be put down to the change.
        vault.vault("com.example.tool", "Tool", bundle.string());
        vault.restore("com.example.tool");
        c.change();
        // Read after the change: true for "replaced", false for "moved" and "removed". Comparing
        // with it later shows whether the refused call made a folder at the path.
        const bool folderThere = fs::exists(configDir());

        const auto error = vaultErrorOf([&] { vault.vault("com.example.tool", "Tool", bundle.string()); });

        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), VaultError::Kind::folderMoved);
        EXPECT_TRUE(fs::exists(bundle / "Contents" / "Info.plist"));
        EXPECT_EQ(fs::exists(configDir()), folderThere) << "the vault made the folder again at its path";
        EXPECT_FALSE(fs::exists(configDir() / AppVault::kVaultFolderName / "com.example.tool.app"));
        EXPECT_FALSE(fs::exists(away / AppVault::kVaultFolderName / "com.example.tool.app"));
        // The cases share these paths. A filled folder left at away would make the next rename
        // fail, and a bundle left behind would mix with the next one.
        fs::remove_all(configDir());
        fs::remove_all(away);
        fs::remove_all(bundle);
    }
}

TEST_F(AppVaultTest, RefusalsComeBeforeAnythingMoves) {
    const fs::path tool = makeBundle(applications_ / "Tool.app", "com.example.tool");
    const fs::path copy = makeBundle(applications_ / "Copy.app", "com.example.tool");
    const fs::path other = makeBundle(applications_ / "Other.app", "com.example.other");
    const fs::path vendor = makeBundle(applications_ / "Vendor.app", "com.apple.Notes");
    const fs::path bare = makeBundle(applications_ / "Bare.app", std::nullopt);
    const fs::path outside = makeBundle(home() / "Elsewhere" / "Liar.app", "com.example.truth");
    // An empty folder that no entry lists. It must count as occupied all the same, and it must
    // still be empty at the end.
    fs::create_directories(destination("com.example.other"));
    AppVault vault = makeVault();
    // Vaulting Tool.app first lets Copy.app, which carries the same identifier, run into an
    // existing entry.
    vault.vault("com.example.tool", "Tool", tool.string());

    // The identifier in Info.plist is checked against the one passed in. Vendor.app is passed as
    // com.example.notes but calls itself com.apple.Notes, so it is a system app; Copy.app passed
    // as com.example.copy is a mismatch, and Bare.app has no identifier to compare. Liar.app is
    // both outside and mismatched, and the place decides.
    const struct {
        std::string bundleId;
        fs::path path;
        VaultError expected;
    } cases[] = {
        {"com.example.app.", copy, VaultError(VaultError::Kind::invalidBundleId, "com.example.app.")},
        {"com.example.tool", copy, VaultError(VaultError::Kind::alreadyVaulted, "com.example.tool")},
        {"com.example.other", other,
         VaultError(VaultError::Kind::destinationOccupied, destination("com.example.other").string())},
        // The bundle must be the app it is said to be.
        {"com.example.notes", vendor, VaultError(VaultEligibility::systemApp)},
        {"com.example.copy", copy, VaultError(VaultError::Kind::invalidBundleId, "com.example.copy")},
        {"com.example.bare", bare, VaultError(VaultError::Kind::invalidBundleId, "com.example.bare")},
        // Eligibility still answers first.
        {"com.example.lie", outside, VaultError(VaultEligibility::outsideApplications)},
    };
    for (const auto& c : cases) {
        // preflightVault and vault must give the same error, so that a caller who asks first
        // learns what the move itself would answer.
        EXPECT_EQ(vaultErrorOf([&] { vault.preflightVault(c.bundleId, c.path.string()); }), c.expected) << c.path;
        EXPECT_EQ(vaultErrorOf([&] { vault.vault(c.bundleId, "X", c.path.string()); }), c.expected) << c.path;
        EXPECT_TRUE(fs::exists(c.path / "Contents")) << c.path;
    }
    EXPECT_EQ(vault.entries().size(), 1u);
    EXPECT_TRUE(fs::is_empty(destination("com.example.other")));
}

TEST_F(AppVaultTest, ManifestWriteFailureDuringVaultPutsTheBundleBack) {
    const fs::path bundle = makeBundle(applications_ / "Tool.app", "com.example.tool");
    // The manifest's folder cannot be made: a file stands in its place.
    writeFile(configDir() / "state", "a file");
    AppVault vault = makeVault(configDir() / "state" / AppVault::kManifestFileName);

    // The write error comes out as it is, not as a VaultError. Disk, hidden flag and entries must
    // then all look as if vault had not been called.
    EXPECT_THROW(vault.vault("com.example.tool", "Tool", bundle.string()), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(bundle / "Contents" / "Info.plist"));
    EXPECT_FALSE(platform::hasHiddenFlag(bundle));
    EXPECT_FALSE(fs::exists(destination("com.example.tool")));
    EXPECT_EQ(vault.entries(), std::vector<VaultEntry>{});
}

TEST_F(AppVaultTest, ManifestWriteFailureDuringRestoreKeepsTheBundleInTheVault) {
    const fs::path first = makeBundle(applications_ / "First.app", "com.example.first");
    const fs::path tool = makeBundle(applications_ / "Tool.app", "com.example.tool");
    AppVault vault = makeVault();
    // The app restored below is the one vaulted first, so comparing the whole list also catches an
    // entry that is put back in a different position.
    vault.vault("com.example.tool", "Tool", tool.string());
    vault.vault("com.example.first", "First", first.string());
    const std::vector<VaultEntry> before = vault.entries();
    // The new manifest cannot replace a folder that holds something.
    fs::remove(manifest_);
    // writeFile makes the parent folders, so the manifest's path itself becomes a folder holding
    // "keep".
    writeFile(manifest_ / "keep", "x");

    EXPECT_THROW(vault.restore("com.example.tool"), std::system_error);
    EXPECT_FALSE(fs::exists(tool));
    EXPECT_TRUE(fs::exists(destination("com.example.tool") / "Contents"));
    EXPECT_TRUE(platform::hasHiddenFlag(destination("com.example.tool")));
    EXPECT_EQ(vault.entries(), before);
}

TEST_F(AppVaultTest, UnreadableManifestIsNeverOverwritten) {
    const fs::path bundle = makeBundle(applications_ / "Tool.app", "com.example.tool");
    writeFile(manifest_, "[{\"bundleId\": ");
    AppVault vault = makeVault();
    // After a failed load the vault holds no entries, and writing them would wipe out the record
    // of every vaulted app. So preflightVault, vault and save all refuse until a load succeeds,
    // and the broken text stays in the file for repair.
    EXPECT_THROW(vault.load(), JsonError);

    const VaultError refusal(VaultError::Kind::manifestNotLoaded, manifest_.string());
    EXPECT_EQ(vaultErrorOf([&] { vault.preflightVault("com.example.tool", bundle.string()); }), refusal);
    EXPECT_EQ(vaultErrorOf([&] { vault.vault("com.example.tool", "Tool", bundle.string()); }), refusal);
    EXPECT_EQ(vaultErrorOf([&] { vault.save(); }), refusal);
    EXPECT_EQ(std::string(refusal.what()),
              "The vault manifest at " + manifest_.string() + " was not loaded; refusing to overwrite it.");
    EXPECT_EQ(readWholeFile(manifest_), "[{\"bundleId\": ");
    EXPECT_TRUE(fs::exists(bundle));
}

TEST_F(AppVaultTest, MissingManifestIsCreatedByTheFirstVault) {
    const fs::path bundle = makeBundle(applications_ / "Tool.app", "com.example.tool");
    // Neither the file nor its two folders exist, and load is not called. An absent manifest
    // counts as an empty vault, unlike one that cannot be parsed, and the first write makes the
    // folders.
    AppVault vault = makeVault(configDir() / "new" / "folder" / AppVault::kManifestFileName);
    vault.vault("com.example.tool", "Tool", bundle.string());
    AppVault reloaded = makeVault(configDir() / "new" / "folder" / AppVault::kManifestFileName);
    reloaded.load();
    EXPECT_EQ(reloaded.entries(), vault.entries());
}

TEST_F(AppVaultTest, RestoreChecksTheEntryAndTheOriginalPlace) {
    const fs::path tool = applications_ / "Tool.app";
    const std::string vaulted = destination("com.example.tool").string();
    const std::string stray = (home() / "Elsewhere" / "com.example.tool.app").string();
    // Entries are written by hand because vault would refuse to record most of these paths. The
    // texts go in unescaped, which suits the plain paths used here.
    const auto entryJson = [&](const std::string& id, const std::string& original, const std::string& vaultPath) {
        return "{\"bundleId\": \"" + id + "\", \"name\": \"Tool\", \"originalPath\": \"" + original +
               "\", \"vaultPath\": \"" + vaultPath + "\", \"hiddenAt\": 0}";
    };
    // The rows before the last each spoil one field of a good entry: the vault path, the
    // identifier or the original path. A.app does not exist, so a place inside another app is
    // refused by its path alone. The last row is a good entry and gets as far as the folder
    // standing at its original place.
    const struct {
        std::string manifest;
        VaultError expected;
    } cases[] = {
        {"[" + entryJson("com.example.tool", tool.string(), stray) + "]",
         VaultError(VaultError::Kind::invalidVaultPath, stray)},
        {"[" + entryJson("com.example.other", tool.string(), vaulted) + "]",
         VaultError(VaultError::Kind::notVaulted, "com.example.tool")},
        {"[" + entryJson("com.example.tool", "", vaulted) + "]", VaultError(VaultEligibility::outsideApplications)},
        {"[" + entryJson("com.example.tool", (home() / "Desktop/Tool.app").string(), vaulted) + "]",
         VaultError(VaultEligibility::outsideApplications)},
        {"[" + entryJson("com.example.tool", (applications_ / "Tool").string(), vaulted) + "]",
         VaultError(VaultEligibility::outsideApplications)},
        {"[" + entryJson("com.example.tool", (applications_ / "A.app/Tool.app").string(), vaulted) + "]",
         VaultError(VaultEligibility::outsideApplications)},
        {"[" + entryJson("com.example.tool", (root() / "System/Applications/Tool.app").string(), vaulted) + "]",
         VaultError(VaultEligibility::systemApp)},
        {"[" + entryJson("com.example.tool", tool.string(), vaulted) + "]",
         VaultError(VaultError::Kind::originalPathOccupied, tool.string())},
    };
    // The bundle is in the vault and its original place is taken throughout the loop; only the
    // manifest changes from row to row.
    makeBundle(vaulted, "com.example.tool");
    fs::create_directories(tool);
    for (const auto& c : cases) {
        writeFile(manifest_, c.manifest);
        AppVault vault = makeVault();
        vault.load();
        EXPECT_EQ(vaultErrorOf([&] { vault.restore("com.example.tool"); }), c.expected) << c.manifest;
        EXPECT_TRUE(fs::exists(fs::path(vaulted) / "Contents"));
    }

    writeFile(manifest_, "[" + entryJson("com.example.tool", tool.string(), vaulted) + "]");
    fs::remove_all(tool);
    AppVault vault = makeVault();
    vault.load();
    // Removed only after the load. A load that finds the bundle in neither place drops its entry,
    // and restore would then answer notVaulted instead of vaultedBundleMissing.
    fs::remove_all(vaulted);
    EXPECT_EQ(vaultErrorOf([&] { vault.restore("com.example.tool"); }),
              VaultError(VaultError::Kind::vaultedBundleMissing, vaulted));
}

TEST_F(AppVaultTest, RestoreRemovesEveryEntryOfTheApp) {
    const fs::path tool = applications_ / "Tool.app";
    const std::string vaulted = destination("com.example.tool").string();
    makeBundle(vaulted, "com.example.tool");
    const std::string entry = "{\"bundleId\": \"com.example.tool\", \"name\": \"Tool\", \"originalPath\": \"" +
                              tool.string() + "\", \"vaultPath\": \"" + vaulted + "\", \"hiddenAt\": 12.5}";
    // The same entry twice: load keeps both, and one restore has to drop both, or the one left
    // over would name a bundle that is no longer in the vault.
    writeFile(manifest_, "[" + entry + ", " + entry + "]");
    AppVault vault = makeVault();
    vault.load();
    ASSERT_EQ(vault.entries().size(), 2u);
    // The file counts from 2001 and the entry from 1970, so 12.5 is read as 978307200 + 12.5 =
    // 978307212.5.
    EXPECT_EQ(vault.entries()[0].hiddenAt, kSecondsFrom1970To2001 + 12.5);

    vault.restore("com.example.tool");
    EXPECT_EQ(vault.entries(), std::vector<VaultEntry>{});
    EXPECT_TRUE(fs::exists(tool / "Contents"));
}

// What the folder holds when a vault or a restore is killed after each of
// its steps (the move is recorded, the bundle moved, the move confirmed), and
// what a manifest written before moves were recorded can hold. Whatever the
// cut, a load leaves the bundle whole in one place, listed exactly when it is
// in the vault and hidden exactly there.
TEST_F(AppVaultTest, ALoadAfterACutMoveLeavesEachBundleInOnePlace) {
    // Where the bundle lies at the moment of the cut. Within this test the enumerator home hides
    // the fixture's home() method.
    enum Place { home, vaulted, both, nowhere };
    // The outcome follows from the place alone: the app is listed afterwards exactly when its only
    // copy is in the vault. With a copy in both places the one at the original path is kept,
    // whether the cut move was a vault or a restore.
    const struct {
        const char* cut;
        Place place;
        const char* pending; // the entry's recorded move; nullptr: no entry
        bool listedAfter;
    } cases[] = {
        {"vault recorded, not moved", home, "vaulting", false},
        {"vault moved, not confirmed", vaulted, "vaulting", true},
        {"vault copied across file systems, original still there", both, "vaulting", false},
        {"vault confirmed", vaulted, "", true},
        {"vault moved by an older version, never recorded", vaulted, nullptr, true},
        {"restore recorded, not moved", vaulted, "restoring", true},
        {"restore moved, not confirmed", home, "restoring", false},
        {"restore copied across file systems, vault copy still there", both, "restoring", false},
        {"restore moved by an older version, entry left", home, "", false},
        {"bundle removed by hand from the vault", nowhere, "", false},
        {"bundle gone while a vault was recorded", nowhere, "vaulting", false},
    };
    const fs::path tool = applications_ / "Tool.app";
    const fs::path inVault = destination("com.example.tool");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        // A case can end with the app back at its original path, so both places are cleared first.
        // Removing configDir() takes the vault folder and the manifest with it.
        fs::remove_all(tool);
        fs::remove_all(configDir());
        if (c.place == home || c.place == both) makeBundle(tool, "com.example.tool");
        if (c.place == vaulted || c.place == both) {
            // Its own name tells a bundle found unlisted where it goes back to.
            writeFile(makeBundle(inVault, "com.example.tool") / "Contents" / "Info.plist",
                      "<plist version=\"1.0\">\n<dict>\n" + testing::plistText("CFBundleIdentifier", "com.example.tool") +
                          "\n" + testing::plistText("CFBundleName", "Tool") + "\n</dict>\n</plist>\n");
        }
        nlohmann::json manifest = nlohmann::json::array();
        // A null pointer leaves the array empty, an empty text gives an entry without the
        // "pending" key, and other text gives an entry with that key.
        if (c.pending != nullptr) {
            manifest.push_back({{"bundleId", "com.example.tool"}, {"name", "Tool"}, {"originalPath", tool.string()},
                                {"vaultPath", inVault.string()}, {"hiddenAt", 0}});
            if (*c.pending != '\0') manifest.back()["pending"] = c.pending;
        }
        writeFile(manifest_, manifest.dump());

        AppVault vault = makeVault();
        // Made before the load, so that the messages of the load can be read below.
        const RecordingLogSink log;
        vault.load();
        EXPECT_EQ(fs::exists(inVault / "Contents" / "Info.plist"), c.listedAfter);
        EXPECT_EQ(fs::exists(tool / "Contents" / "Info.plist"), c.place != nowhere && !c.listedAfter);
        if (c.place != nowhere) {
            // makeBundle sets no hidden flag, so a flag found here was set by the load.
            EXPECT_EQ(platform::hasHiddenFlag(c.listedAfter ? inVault : tool), c.listedAfter);
        }
        // A bundle found in neither place loses its entry, so the log has to name the app; the
        // manifest no longer will.
        EXPECT_EQ(log.text().find("Tool (com.example.tool) is neither in the vault") != std::string::npos,
                  c.place == nowhere);
        ASSERT_EQ(vault.entries().size(), c.listedAfter ? 1u : 0u);
        // The first load must have written what it settled, so a second one reads the same
        // entries.
        AppVault reloaded = makeVault();
        reloaded.load();
        EXPECT_EQ(reloaded.entries(), vault.entries());
        if (!c.listedAfter) continue;
        EXPECT_EQ(vault.entries()[0].pending, VaultMove::none);
        // A settled entry must also work: the restore has to succeed even for the bundle that no
        // entry had named.
        EXPECT_EQ(vault.restore("com.example.tool"), tool.string());
        EXPECT_TRUE(fs::exists(tool / "Contents" / "Info.plist"));
    }
}

TEST(VaultErrorTest, Descriptions) {
    using Kind = VaultError::Kind;
    // An error is built either from a kind with a detail, which appears in the text, or from an
    // eligibility alone, which has a fixed sentence.
    const struct {
        VaultError error;
        std::string text;
    } cases[] = {
        {VaultError(Kind::invalidBundleId, "a b"), "a b is not a usable bundle identifier."},
        {VaultError(VaultEligibility::eligible), "The app bundle is eligible."},
        {VaultError(VaultEligibility::systemApp), "Apple and system apps cannot be vaulted."},
        {VaultError(VaultEligibility::outsideApplications),
         "Only apps in /Applications or ~/Applications can be vaulted."},
        {VaultError(VaultEligibility::missing), "The app bundle no longer exists."},
        {VaultError(Kind::alreadyVaulted, "x.y"), "x.y is already in the vault."},
        {VaultError(Kind::destinationOccupied, "/v/x.app"), "The vault already contains an item at /v/x.app."},
        {VaultError(Kind::notVaulted, "x.y"), "x.y is not in the vault."},
        {VaultError(Kind::vaultedBundleMissing, "/v/x.app"), "The vaulted bundle is missing at /v/x.app."},
        {VaultError(Kind::originalPathOccupied, "/A/x.app"), "The original location is occupied: /A/x.app."},
        {VaultError(Kind::invalidVaultPath, "/e/x.app"), "The manifest points outside the vault: /e/x.app."},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(c.error.what()), c.text);
    // Equal details with different kinds must differ, since the refusal tests above tell errors
    // apart by this comparison.
    EXPECT_NE(VaultError(Kind::notVaulted, "a"), VaultError(Kind::alreadyVaulted, "a"));
}

} // namespace
} // namespace qvn
