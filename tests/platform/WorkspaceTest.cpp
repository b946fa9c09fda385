/*
 * Checks which processes a Workspace takes for apps and what it says about them, using real
 * processes launched from bundles in a temporary folder. The identifier, name and activation
 * policy are expected to come from the bundle's Info.plist. Most checks go through
 * applicationWithPid, which asks a new Workspace each time; the last test keeps one Workspace
 * throughout, because it is about what that object remembers between calls.
 */
#include "platform/Workspace.hpp"

#include "support/FakeAppBundle.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace qvn::platform {
namespace {

using testing::ChildGroup;
using testing::FakeAppBundle;
using testing::plistText;
using testing::plistTrue;

// Goes through the full list of apps instead of asking for the pid, so it also shows whether the
// process is listed at all. The new Workspace has nothing remembered from an earlier call.
std::optional<RunningApplication> applicationWithPid(pid_t pid) {
    const auto applications = Workspace().runningApplications();
    const auto found = std::find_if(applications.begin(), applications.end(),
                                    [&](const RunningApplication& app) { return app.processIdentifier == pid; });
    if (found == applications.end()) return std::nullopt;
    return *found;
}

TEST(Workspace, AnAppIsTheBundlesOwnExecutableDescribedByItsInfoPlist) {
    testing::TempDir folder;
    const FakeAppBundle fake(folder.path(), "Fake",
                             plistText("CFBundleIdentifier", "com.example.fake") + plistText("CFBundleName", "Fake") +
                                 plistText("CFBundleExecutable", "Fake"));
    const auto app = fake.launch();
    EXPECT_EQ(applicationWithPid(app->pid()),
              (RunningApplication{app->pid(), "com.example.fake", "Fake", fake.path().string(),
                                  ActivationPolicy::regular}));

    // The process runs "Helper" while the Info.plist names "Helped": lying in the bundle does not
    // make a program the app.
    const FakeAppBundle helper(folder.path(), "Helped",
                               plistText("CFBundleIdentifier", "com.example.helped") +
                                   plistText("CFBundleExecutable", "Helped"),
                               "Helper");
    const auto helperProcess = helper.launch();
    EXPECT_FALSE(applicationWithPid(helperProcess->pid()));
    ChildGroup plain({"/bin/sleep", "30"});
    EXPECT_FALSE(applicationWithPid(plain.pid()));
}

TEST(Workspace, NamesAndActivationPoliciesComeFromInfoPlist) {
    testing::TempDir folder;
    // None of these entries names an executable, yet each process is expected to count as an app.
    // The display name wins over the bundle name, so "Shown Name" is expected and not "Short".
    // Empty strings read as absent, LSUIElement may be the text "1", and LSBackgroundOnly wins
    // over LSUIElement. Entries that are missing or broken leave a regular app without identifier
    // or name.
    const struct {
        const char* bundle;
        std::optional<std::string> entries;
        std::optional<std::string> identifier;
        std::optional<std::string> name;
        ActivationPolicy policy;
    } cases[] = {
        {"Shown", plistText("CFBundleIdentifier", "com.example.shown") + plistText("CFBundleName", "Short") +
                      plistText("CFBundleDisplayName", "Shown Name"),
         "com.example.shown", "Shown Name", ActivationPolicy::regular},
        {"Nameless", plistText("CFBundleIdentifier", "com.example.nameless"), "com.example.nameless", std::nullopt,
         ActivationPolicy::regular},
        {"Blank", plistText("CFBundleIdentifier", "") + plistText("CFBundleDisplayName", ""), std::nullopt,
         std::nullopt, ActivationPolicy::regular},
        {"MenuBar", plistText("CFBundleIdentifier", "com.example.menu") + plistTrue("LSUIElement"),
         "com.example.menu", std::nullopt, ActivationPolicy::accessory},
        {"OldStyle", plistText("CFBundleIdentifier", "com.example.old") + plistText("LSUIElement", "1"),
         "com.example.old", std::nullopt, ActivationPolicy::accessory},
        {"Agent", plistText("CFBundleIdentifier", "com.example.agent") + plistTrue("LSUIElement") +
                      plistTrue("LSBackgroundOnly"),
         "com.example.agent", std::nullopt, ActivationPolicy::prohibited},
        {"Bare", std::nullopt, std::nullopt, std::nullopt, ActivationPolicy::regular},
        {"Broken", "<key>unclosed", std::nullopt, std::nullopt, ActivationPolicy::regular},
    };
    for (const auto& c : cases) {
        const FakeAppBundle bundle(folder.path(), c.bundle, c.entries);
        const auto app = bundle.launch();
        EXPECT_EQ(applicationWithPid(app->pid()),
                  (RunningApplication{app->pid(), c.identifier, c.name, bundle.path().string(), c.policy}))
            << c.bundle;
    }
}

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    // Writes into the existing file, so it stays the same file with new content. The temporary
    // stream closes at the end of the statement, so the text is written out before the caller goes
    // on.
    std::ofstream(file, std::ios::trunc) << text;
}

// One workspace keeps what it read of a bundle: an Info.plist changed since,
// in place or replaced by a file of the same size, is read again.
TEST(Workspace, AChangedInfoPlistIsReadAgain) {
    testing::TempDir folder;
    const FakeAppBundle fake(folder.path(), "Fake", plistText("CFBundleName", "Before"));
    const auto process = fake.launch();
    const Workspace workspace;
    // Asks the one workspace each time. value() throws if the process is no longer taken for an
    // app, so an empty result can only mean a missing name.
    const auto nameNow = [&] { return workspace.runningApplication(process->pid()).value().localizedName; };
    // Also makes the workspace read the bundle once, so that the changes below meet something
    // remembered.
    ASSERT_EQ(nameNow(), "Before");

    const std::filesystem::path plist = fake.path() / "Contents" / "Info.plist";
    std::string text = textOf(plist);
    // Both names have six letters, so the size of the file stays the same and cannot give the
    // change away.
    text.replace(text.find("Before"), 6, "Beyond");
    const std::filesystem::path replacement = folder.path() / "Info.plist.new";
    writeText(replacement, text);
    std::filesystem::rename(replacement, plist);
    EXPECT_EQ(nameNow(), "Beyond");

    // Seven letters longer than the name before, and written in place this time instead of renamed
    // over the file.
    text.replace(text.find("Beyond"), 6, "Renamed again");
    writeText(plist, text);
    EXPECT_EQ(nameNow(), "Renamed again");

    // Without its Info.plist the process still counts as an app, but the remembered name must not
    // outlive the file it came from.
    std::filesystem::remove(plist);
    EXPECT_EQ(nameNow(), std::nullopt);
}

} // namespace
} // namespace qvn::platform
