// The modes of a fresh configuration folder and of every state file saved
// into it: private to the account, whichever store writes first.

#include "QVNCore/Agents/AgentRuleDocument.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/Services/FocusShield.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Workload/FrozenEntry.hpp"
#include "QVNCore/Workload/RulesDocument.hpp"
#include "platform/StateFiles.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <system_error>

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

// A store reads its file back only up to the limit; a save past it would be
// set aside whole at the next start, so it fails and keeps the file there.
TEST(StateFile, ASaveTheNextStartCouldNotReadIsRefusedAndLeavesTheFile) {
    testing::TempDir dir;
    const fs::path file = dir / "core-rules.json";
    saveStateFile(file, "{}");
    try {
        saveStateFile(file, std::string(platform::kStateFileLimit + 1, ' '));
        ADD_FAILURE() << "saved";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EFBIG);
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(readWholeFile(file), "{}");

    saveStateFile(file, std::string(platform::kStateFileLimit, ' '));
    EXPECT_EQ(readWholeFile(file).size(), platform::kStateFileLimit) << "the largest file saved reads back";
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
