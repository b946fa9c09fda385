#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// visudo, chown and install: the tools the rule installation script runs.
class SudoersToolsStandIn : public testing::PlatformFixture {
protected:
    fs::path base() const { return root().parent_path(); }

    fs::path writeFile(const std::string& name, const std::string& text) const {
        const fs::path path = base() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static CommandResult run(const std::string& tool, const std::vector<std::string>& arguments) {
        return ProcessCommandRunner().run(tool, arguments);
    }

    // Without a record the result is a null value, which equals no expected array, so a tool that
    // recorded nothing fails the comparison instead of the parse.
    nlohmann::json requests(const std::string& tool) const {
        return nlohmann::json::parse(readRootFile("var/" + tool + ".json").value_or("{}"))
            .value("requests", nlohmann::json());
    }
};

TEST_F(SudoersToolsStandIn, VisudoPassesRuleLinesAndNamesTheFirstBadLine) {
    const auto good = writeFile("good", "# rules\n\ndev ALL=(ALL) NOPASSWD: /usr/bin/pmset\n"
                                        "dev ALL=(ALL) NOPASSWD: /sbin/shutdown\n");
    EXPECT_EQ(run("/usr/sbin/visudo", {"-cf", good.string()}), (CommandResult{0, good.string() + ": parsed OK"}));
    EXPECT_EQ(run("/usr/sbin/visudo", {"-c", "-f", good.string()}).status, 0);

    const auto bad = writeFile("bad", "dev ALL=(ALL) NOPASSWD: /usr/bin/pmset\ndev ALL=(ALL NOPASSWD /sbin/shutdown\n");
    EXPECT_EQ(run("/usr/sbin/visudo", {"-cf", bad.string()}), (CommandResult{1, bad.string() + ":2: syntax error"}));
    EXPECT_EQ(run("/usr/sbin/visudo", {"-cf", (base() / "missing").string()}).status, 1);
}

TEST_F(SudoersToolsStandIn, ChownRecordsAndChangesNothing) {
    const auto file = writeFile("rule", "x");
    // Owner and group are compared with what they were before, not with fixed ids, so the test
    // holds under whichever account runs it.
    struct stat before{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_EQ(run("/usr/sbin/chown", {"root:wheel", file.string()}), (CommandResult{0, ""}));
    struct stat after{};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // Comparing the whole array also shows that exactly one request was recorded.
    EXPECT_EQ(requests("chown"),
              nlohmann::json::parse(R"([{"group":"wheel","owner":"root","path":")" + file.string() + R"("}])"));
    EXPECT_EQ(run("/usr/sbin/chown", {"root:wheel", (base() / "missing").string()}).status, 1);
}

TEST_F(SudoersToolsStandIn, InstallCopiesOnlyIntoTheRootWithTheMode) {
    const auto source = writeFile("rule", "dev ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    const fs::path target = root() / "etc/sudoers.d/quorvane-app-native-pmset";
    // Kept apart from the target so the loop below can reuse the same options with other
    // destinations.
    const std::vector<std::string> options{"-m", "0440", "-o", "root", "-g", "wheel", source.string()};
    auto arguments = options;
    arguments.push_back(target.string());
    EXPECT_EQ(run("/usr/bin/install", arguments), (CommandResult{0, ""}));
    EXPECT_EQ(readRootFile("etc/sudoers.d/quorvane-app-native-pmset"), "dev ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0440));
    EXPECT_EQ(requests("install").at(0).value("owner", ""), "root");
    EXPECT_EQ(requests("install").at(0).value("group", ""), "wheel");

    fs::create_directories(base() / "outside");
    // The link lies inside the root but points out of it: a check of the path's text alone would
    // accept the second destination.
    fs::create_symlink(base() / "outside", root() / "etc/leads-out");
    for (const fs::path& refused : {base() / "outside/rule", root() / "etc/leads-out/rule"}) {
        arguments = options;
        arguments.push_back(refused.string());
        EXPECT_EQ(run("/usr/bin/install", arguments).status, 1) << refused;
    }
    // Both refused paths end in this folder, so its being empty covers both.
    EXPECT_TRUE(fs::is_empty(base() / "outside"));
}

} // namespace
} // namespace qvn
