// The modes of a fresh configuration folder and of every state file saved
// into it: private to the account, whichever store writes first.

#include "QVNCore/Agents/AgentRuleDocument.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/Services/FocusShield.hpp"
#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Workload/FrozenEntry.hpp"
#include "QVNCore/Workload/RulesDocument.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace qvn {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(StateFile, AFreshConfigurationFolderAndEveryStateFileArePrivate) {
    const struct {
        const char* file;
        std::function<void(const fs::path&)> save;
    } writers[] = {
        {"config.json", [](const fs::path& at) { AppConfig().save(at); }},
        {"frozen.json", [](const fs::path& at) { saveFrozen({{"X", {{12}, 0, 0}}}, at); }},
        {"core-rules.json", [](const fs::path& at) { RulesDocument().save(at); }},
        {"agent-rules.json", [](const fs::path& at) { AgentRuleDocument().save(at); }},
        {"focus-shield.json", [](const fs::path& at) { FocusShield(at).save(); }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.file);
        testing::TempDir home;
        ::chmod(home.path().c_str(), 0755);
        const fs::path folder = home / "Library" / "Application Support" / "quorvane-app";
        writer.save(folder / writer.file);
        EXPECT_EQ(modeOf(home / "Library"), 0700u);
        EXPECT_EQ(modeOf(folder.parent_path()), 0700u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(folder / writer.file), 0600u);
        EXPECT_EQ(modeOf(home.path()), 0755u) << "a folder that was there keeps its mode";
    }
}

TEST(StateFile, ASaveMakesALooseFilePrivate) {
    testing::TempDir dir;
    saveStateFile(dir / "config.json", "{}");
    ::chmod((dir / "config.json").c_str(), 0644);
    saveStateFile(dir / "config.json", "{}");
    EXPECT_EQ(modeOf(dir / "config.json"), 0600u);
}

} // namespace
} // namespace qvn
