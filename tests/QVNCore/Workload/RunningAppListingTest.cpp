/*
 * Feeds hand-built lists of running applications to listedApps and compares the result, order
 * included, with the apps that must come out. The cases settle which applications are dropped,
 * which one stands for a bundle id that occurs twice, and how names are ordered. The last test
 * takes the whole route through WorkspaceAppListing, with a real process started from a temporary
 * bundle.
 */
#include "QVNCore/Workload/RunningAppListing.hpp"

#include "support/FakeAppBundle.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using platform::ActivationPolicy;
using platform::RunningApplication;
using Apps = std::vector<RunningApp>;

RunningApplication application(pid_t pid, std::optional<std::string> bundleId, std::string path,
                               std::optional<std::string> name = std::nullopt,
                               ActivationPolicy policy = ActivationPolicy::regular) {
    // RunningApplication takes the name before the path. The helper takes them the other way round
    // so that the name can be left out.
    return {pid, std::move(bundleId), std::move(name), std::move(path), policy};
}

TEST(RunningAppListing, SkipsWhatRulesCannotMatchAndVendorAgents) {
    // Pids 10 to 15, 1 and 0 must vanish, each for one reason: no id, an empty id, a pid below 2,
    // no path, a prohibited policy, or an Apple id without the regular policy. Safari stays
    // because it is regular, and com.applesauce.app stays because the Apple prefix ends with its
    // dot.
    const std::vector<RunningApplication> workspace{
        application(10, std::nullopt, "/Applications/NoId.app", "NoId"),
        application(11, "", "/Applications/EmptyId.app", "EmptyId"),
        application(1, "com.example.launchd", "/Applications/One.app", "One"),
        application(0, "com.example.zero", "/Applications/Zero.app", "Zero"),
        application(12, "com.example.nopath", "", "NoPath"),
        application(13, "com.example.hidden", "/Applications/Hidden.app", "Hidden", ActivationPolicy::prohibited),
        application(14, "com.apple.menu", "/System/Menu.app", "Menu", ActivationPolicy::accessory),
        application(15, "com.apple.agent", "/System/Agent.app", "Agent", ActivationPolicy::prohibited),
        application(16, "com.apple.Safari", "/Applications/Safari.app", "Safari"),
        application(17, "com.example.menu", "/Applications/Menu.app", "Menu Helper", ActivationPolicy::accessory),
        application(18, "com.example.unnamed", "/Applications/Unnamed.app"),
        application(19, "com.applesauce.app", "/Applications/Sauce.app", "Sauce", ActivationPolicy::accessory),
    };
    // The app without a name is listed under its bundle id. That name sorts first because case is
    // ignored; by bytes, a small c would come after M and S.
    const Apps expected{
        {"com.example.unnamed", "com.example.unnamed", 18, "/Applications/Unnamed.app"},
        {"com.example.menu", "Menu Helper", 17, "/Applications/Menu.app"},
        {"com.apple.Safari", "Safari", 16, "/Applications/Safari.app"},
        {"com.applesauce.app", "Sauce", 19, "/Applications/Sauce.app"},
    };
    EXPECT_EQ(listedApps(workspace), expected);
}

TEST(RunningAppListing, OneEntryPerBundleIdKeepsTheShorterPath) {
    const auto installed = application(20, "com.example.editor", "/Applications/Editor.app", "Editor");
    const auto built = application(21, "com.example.editor", "/Users/me/build/Debug/Editor.app", "Editor (dev)");
    // Both input orders must give pid 20, so the path length decides and not the position.
    for (const auto& order : {std::vector{installed, built}, std::vector{built, installed}}) {
        EXPECT_EQ(listedApps(order), (Apps{{"com.example.editor", "Editor", 20, "/Applications/Editor.app"}}));
    }

    // Paths of equal length leave the choice to the input order: the first one stays.
    const auto first = application(30, "com.example.twin", "/Applications/TwinA.app", "Twin");
    const auto second = application(31, "com.example.twin", "/Applications/TwinB.app", "Twin");
    EXPECT_EQ(listedApps({first, second}).at(0).pid, 30);
    EXPECT_EQ(listedApps({second, first}).at(0).pid, 31);

    // "é" written as e and a combining accent is one character, so this path
    // is the shorter one although it has more bytes.
    const auto decomposed = application(40, "com.example.cafe", "/Applications/Cafe\xCC\x81.app", "Cafe");
    // This path has 23 characters and 23 bytes, the decomposed one 22 characters and 24 bytes. Pid
    // 40 also comes second in the input, so its position cannot explain the win.
    const auto longer = application(41, "com.example.cafe", "/Applications/Cafes.app", "Cafe");
    EXPECT_EQ(listedApps({longer, decomposed}).at(0).pid, 40);
}

TEST(RunningAppListing, SortedByNameAsAFileBrowserSortsThem) {
    // Digits compare as numbers, so 2 comes before 10, and case is ignored, so beta comes before
    // Zed. Sorting by bytes would give App2, Zed, app10, beta.
    const std::vector<RunningApplication> workspace{
        application(50, "com.example.b", "/Applications/b.app", "app10"),
        application(51, "com.example.c", "/Applications/c.app", "Zed"),
        application(52, "com.example.a", "/Applications/a.app", "App2"),
        application(53, "com.example.d", "/Applications/d.app", "beta"),
    };
    std::vector<std::string> names;
    for (const RunningApp& app : listedApps(workspace)) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"App2", "app10", "beta", "Zed"}));
}

TEST(RunningAppListing, ListsARunningFakeAppFromItsBundle) {
    testing::TempDir folder;
    const testing::FakeAppBundle fake(folder.path(), "Fake",
                                      testing::plistText("CFBundleIdentifier", "com.example.fake") +
                                          testing::plistText("CFBundleName", "Fake"));
    const auto process = fake.launch();
    // A process started outside any bundle, as the counterexample: its pid must not appear in the
    // list.
    testing::ChildGroup plain({"/bin/sleep", "30"});

    const Apps apps = WorkspaceAppListing().runningApps();
    // The entry is searched for, as the machine's own apps may be listed beside it.
    EXPECT_NE(std::find(apps.begin(), apps.end(),
                        RunningApp{"com.example.fake", "Fake", process->pid(), fake.path().string()}),
              apps.end());
    EXPECT_TRUE(std::none_of(apps.begin(), apps.end(), [&](const RunningApp& app) { return app.pid == plain.pid(); }));
}

} // namespace
} // namespace qvn
