/*
 * Runs the application scan against bundles written into the test fixture's folders. The static
 * scan does the work: it reads the bundles, drops duplicates by identifier, settles on names and
 * sorts. refresh performs the same scan asynchronously and stores the result in the cache. A
 * manual executor drives those tests, so nothing completes until runUntil is called.
 */
#include "QuorvaneApp/State/InstalledAppsStore.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;

class InstalledAppsStoreTest : public testing::PlatformFixture {
protected:
    // Writes `folder`/`bundle` with an Info.plist of these XML entries.
    static fs::path writeBundle(const fs::path& folder, const std::string& bundle, const std::string& entries) {
        const fs::path path = folder / bundle;
        fs::create_directories(path / "Contents");
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before a scan reads it.
        std::ofstream(path / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            << entries << "\n</dict>\n</plist>\n";
        return path;
    }
    static std::string identified(const std::string& bundleId, const std::string& more = "") {
        return "<key>CFBundleIdentifier</key><string>" + bundleId + "</string>" + more;
    }
    static std::string named(const std::string& name) {
        return "<key>CFBundleName</key><string>" + name + "</string>";
    }

    // Built from the fixture's root and home. scan takes no arguments, so these tests depend on
    // the fixture to make it look here.
    fs::path applications() const { return root() / "Applications"; }
    fs::path systemApplications() const { return root() / "System/Applications"; }
    fs::path homeApplications() const { return home() / "Applications"; }

    static std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
        std::vector<std::string> result;
        for (const InstalledApp& app : apps) result.push_back(app.name);
        return result;
    }
};

TEST_F(InstalledAppsStoreTest, ScansTheDirectEntriesOfTheFolders) {
    // Four bundles are valid: the direct entries, and those in Utilities, where .APP counts as
    // well as .app. The others each fail for one reason: they sit in some other subfolder, have a
    // hidden name, lack an identifier, or are a plain file with a bundle's name.
    writeBundle(applications(), "Editor.app", identified("com.example.editor"));
    writeBundle(applications() / "Utilities", "Probe.APP", identified("com.example.probe"));
    writeBundle(applications() / "Tools", "Nested.app", identified("com.example.nested"));
    writeBundle(applications(), ".Hidden.app", identified("com.example.hidden"));
    writeBundle(applications(), "NoId.app", named("NoId"));
    std::ofstream(applications() / "Plain.app") << "not a bundle";
    writeBundle(systemApplications(), "Clock.app", identified("com.example.clock"));
    writeBundle(systemApplications() / "Utilities", "Terminal.app", identified("com.example.terminal"));
    // No Applications folder in the home folder.

    const std::vector<InstalledApp> apps = InstalledAppsStore::scan();
    EXPECT_EQ(names(apps), (std::vector<std::string>{"Clock", "Editor", "Probe", "Terminal"}));
    for (const InstalledApp& app : apps) {
        EXPECT_EQ(app.isSystem, app.name == "Clock" || app.name == "Terminal") << app.name;
    }
    // Index 1 relies on the sorted order checked above.
    EXPECT_EQ(apps[1].path, (applications() / "Editor.app").string());
}

TEST_F(InstalledAppsStoreTest, TheFirstCopyOfAnIdentifierWins) {
    // Notes shows that the main folder comes before the home folder, and Mail that home comes
    // before the system folder. The identifier decides: the two copies have different names and
    // still count as one application.
    writeBundle(applications(), "Notes.app", identified("com.example.notes", named("Notes A")));
    writeBundle(homeApplications(), "Notes.app", identified("com.example.notes", named("Notes Home")));
    writeBundle(homeApplications(), "Mail.app", identified("com.example.mail", named("Mail Home")));
    writeBundle(systemApplications(), "Mail.app", identified("com.example.mail", named("Mail System")));
    writeBundle(applications(), "Maps.app", identified("com.apple.maps"));

    const std::vector<InstalledApp> apps = InstalledAppsStore::scan();
    ASSERT_EQ(names(apps), (std::vector<std::string>{"Mail Home", "Maps", "Notes A"}));
    EXPECT_FALSE(apps[0].isSystem);
    EXPECT_EQ(apps[0].path, (homeApplications() / "Mail.app").string());
    EXPECT_TRUE(apps[1].isSystem);  // an Apple identifier outside the system folders
}

TEST_F(InstalledAppsStoreTest, NamesFallBackInOrderAndSortNaturally) {
    // An empty display name is still a string and is used, so this entry is named "" and sorts
    // first. It does not fall back to the file name.
    writeBundle(applications(), "Empty.app", identified("a.empty", "<key>CFBundleDisplayName</key><string></string>"));
    // A display name that is not a string is skipped and CFBundleName is used instead. With
    // neither key, as in the next two bundles, the file name without its extension serves.
    writeBundle(applications(), "Number.app",
                identified("a.number", "<key>CFBundleDisplayName</key><integer>7</integer>" + named("tool 10")));
    writeBundle(applications(), "Tool 2.app", identified("a.two"));
    writeBundle(applications(), "Bare.app", identified("a.bare"));
    // Natural order ignores case and compares the digits as numbers, so 2 comes before 10;
    // comparing character by character would put "tool 10" first once case is ignored.
    EXPECT_EQ(names(InstalledAppsStore::scan()), (std::vector<std::string>{"", "Bare", "Tool 2", "tool 10"}));
}

TEST_F(InstalledAppsStoreTest, RefreshAlwaysRescansAndKeepsTheResult) {
    ManualExecutor executor;
    InstalledAppsStore store(executor);
    EXPECT_FALSE(store.cache());
    const auto refresh = [&] {
        // spawn gives a handle to the running task, and runUntil works the executor until that
        // handle is done; only then is the result read.
        const auto handle = spawn(executor, store.refresh());
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }));
        return handle.result();
    };
    EXPECT_TRUE(refresh().empty());
    // A scan that found nothing still fills the cache, so an empty list differs from not having
    // scanned yet.
    ASSERT_TRUE(store.cache());
    writeBundle(applications(), "Late.app", identified("com.example.late"));
    // The cache already holds a result here, so finding the new bundle shows that refresh did not
    // simply return it.
    EXPECT_EQ(names(refresh()), std::vector<std::string>{"Late"});
    EXPECT_EQ(names(*store.cache()), std::vector<std::string>{"Late"});
}

TEST_F(InstalledAppsStoreTest, AScanThatOutlivesItsStoreStillAnswers) {
    ManualExecutor executor;
    writeBundle(applications(), "Kept.app", identified("com.example.kept"));
    auto store = std::make_unique<InstalledAppsStore>(executor);
    const auto handle = spawn(executor, store->refresh());
    // The store goes away before the executor is run to completion, so the rest of the task must
    // not touch the store's members. The handle still receives the result, although no cache is
    // left to hold it.
    store.reset();
    EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }));
    EXPECT_EQ(names(handle.result()), std::vector<std::string>{"Kept"});
}

} // namespace
} // namespace qvn
