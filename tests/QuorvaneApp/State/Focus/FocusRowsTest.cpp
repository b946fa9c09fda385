/*
 * Checks how the Focus tab's app list is merged from the rule sets, the installed apps and the
 * running apps. Each test fills a World, whose rows() hands all of it to FocusTab::rows, and
 * compares whole rows, single fields or the ids in order. Whether an app can be vaulted may come
 * from a ready map or from a callback, so the tests give the two conflicting answers to show which
 * one was used.
 */
#include "QuorvaneApp/State/Focus/FocusRows.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qvn::FocusTab {
namespace {

// A small world: what each case changes from it, and the rows it expects.
struct World {
    FocusSnapshot focus;
    std::vector<InstalledApp> installed;
    std::vector<RunningApp> running;
    std::map<std::string, VaultEligibility> eligibility;
    std::map<std::string, VaultEligibility> vaultAnswers;  // for ids the map lacks
    std::optional<std::string> own;
    std::string query;

    // Builds the rows afresh from the current fields, so a test can change one field and call it
    // again.
    std::vector<AppRow> rows() const {
        // The second argument is ignored, so an answer depends on the id alone. An id without a
        // planned answer counts as missing, which is not vaultable.
        const auto answer = [this](const std::string& id, const std::string&) {
            const auto found = vaultAnswers.find(id);
            return found == vaultAnswers.end() ? VaultEligibility::missing : found->second;
        };
        return FocusTab::rows({focus, installed, running, eligibility, answer, own, query});
    }
};

InstalledApp installed(const std::string& id, const std::string& name) {
    return {id, name, "/Applications/" + name + ".app", false};
}
// An empty path is replaced by one under /Volumes/Disk, so this helper cannot make a running app
// without a path. The case that needs one builds RunningApp directly.
RunningApp running(const std::string& id, const std::string& name, const std::string& path = "") {
    return {id, name, 4242, path.empty() ? "/Volumes/Disk/" + name + ".app" : path};
}
std::vector<std::string> ids(const std::vector<AppRow>& rows) {
    std::vector<std::string> listed;
    for (const AppRow& row : rows) listed.push_back(row.bundleId);
    return listed;
}

TEST(FocusRows, BuildsOneRowPerManageableAppByThePartsSteps) {
    World world;
    world.focus.hiddenBundleIds = {"com.both", "com.hidden"};
    // com.both is hidden and blocked at once, and Hide wins. com.vaulted is blocked, installed and
    // running, yet gets no row because it is in the vaulted set.
    world.focus.blockedBundleIds = {"com.both", "com.gone", "com.vaulted"};
    world.focus.vaultedBundleIds = {"com.vaulted"};
    world.installed = {installed("com.both", "Both"), installed("com.plain", "Plain"),
                       installed("com.vaulted", "Vaulted"), installed("com.unknown", "Unknown")};
    world.running = {running("com.plain", "Plain"), running("com.disk", "Disk"), running("com.vaulted", "Vaulted"),
                     running("com.image", "Image")};
    world.eligibility = {{"com.plain", VaultEligibility::eligible}, {"com.both", VaultEligibility::systemApp}};
    world.vaultAnswers = {{"com.disk", VaultEligibility::eligible}, {"com.image", VaultEligibility::outsideApplications}};

    // com.gone and com.hidden are known only from the rules, so the id stands in for the name and
    // the path stays empty. com.plain is both installed and running and keeps its installed path.
    const std::vector<AppRow> expected{
        {"com.both", "Both", "/Applications/Both.app", false, FocusAppMode::hide, false},
        {"com.gone", "com.gone", "", false, FocusAppMode::block, false},
        {"com.hidden", "com.hidden", "", false, FocusAppMode::hide, false},
        {"com.disk", "Disk", "/Volumes/Disk/Disk.app", true, FocusAppMode::off, true},
        {"com.image", "Image", "/Volumes/Disk/Image.app", true, FocusAppMode::off, false},
        {"com.plain", "Plain", "/Applications/Plain.app", true, FocusAppMode::off, true},
        {"com.unknown", "Unknown", "/Applications/Unknown.app", false, FocusAppMode::off, false},
    };
    EXPECT_EQ(world.rows(), expected);
}

TEST(FocusRows, TheMapAnswersForARunningAppBeforeTheVaultIsAsked) {
    World world;
    world.running = {running("com.disk", "Disk")};
    world.eligibility = {{"com.disk", VaultEligibility::systemApp}};
    world.vaultAnswers = {{"com.disk", VaultEligibility::eligible}};
    EXPECT_FALSE(world.rows().at(0).canVault);

    // Without a path the row is not vaultable, even though the callback would answer eligible for
    // this id.
    world.running = {RunningApp{"com.pathless", "Pathless", 4242, ""}};
    world.vaultAnswers = {{"com.pathless", VaultEligibility::eligible}};
    EXPECT_FALSE(world.rows().at(0).canVault);
}

TEST(FocusRows, ALaterInstalledEntryReplacesAnEarlierOne) {
    World world;
    world.installed = {installed("com.twice", "Old"), installed("com.twice", "New")};
    world.running = {running("com.twice", "Running")};
    const auto rows = world.rows();
    ASSERT_EQ(rows.size(), 1u);
    // The running entry only sets the running flag; its name does not replace the installed one.
    EXPECT_EQ(rows[0].name, "New");
    EXPECT_TRUE(rows[0].running);
}

TEST(FocusRows, ThisProgramNeverListsItself) {
    World world;
    world.focus.blockedBundleIds = {"com.self.rule"};
    world.installed = {installed("com.self", "Self"), installed("com.other", "Other")};
    world.running = {running("com.self", "Self")};
    world.own = "com.self";
    // Ids are compared whole: com.self.rule only starts with the program's own id, so it stays.
    EXPECT_EQ(ids(world.rows()), (std::vector<std::string>{"com.self.rule", "com.other"}));
    // A row that exists only because of a rule is dropped as well when its id is the program's
    // own.
    world.own = "com.self.rule";
    EXPECT_EQ(ids(world.rows()), (std::vector<std::string>{"com.other", "com.self"}));
    world.own.reset();
    EXPECT_EQ(ids(world.rows()).size(), 3u);
}

TEST(FocusRows, TheQueryMatchesNameOrIdIgnoringCaseAndIsNotTrimmed) {
    World world;
    world.installed = {installed("com.example.Mail", "Post Office"), installed("org.chat", "CHAT"),
                       installed("net.notes", "Notes")};
    struct Case {
        std::string query;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"chat", {"org.chat"}},
        {"MAIL", {"com.example.Mail"}},
        {"example", {"com.example.Mail"}},
        {" ", {"com.example.Mail"}},
        {"notes ", {}},
        {"", {"org.chat", "net.notes", "com.example.Mail"}},
    };
    for (const Case& test : cases) {
        world.query = test.query;
        EXPECT_EQ(ids(world.rows()), test.expected) << '"' << test.query << '"';
    }
}

TEST(FocusRows, ManagedRowsComeFirstThenNamesInNaturalOrder) {
    World world;
    world.focus.blockedBundleIds = {"com.zed"};
    // Zed would be last by name and leads only because it is blocked. Digits compare as numbers,
    // so "App 9" comes before "App 10".
    world.installed = {installed("com.a10", "App 10"), installed("com.a9", "App 9"), installed("com.zed", "Zed"),
                       installed("com.lower", "apple")};
    // A blank sorts before letters: "App 9" < "apple".
    EXPECT_EQ(ids(world.rows()), (std::vector<std::string>{"com.zed", "com.a9", "com.a10", "com.lower"}));
}

TEST(FocusRows, NothingGivesNoRows) { EXPECT_TRUE(World{}.rows().empty()); }

} // namespace
} // namespace qvn::FocusTab
