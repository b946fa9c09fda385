#include "QuorvaneApp/State/InstanceStart.hpp"

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Support/Log.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// Nobody serves the socket in these tests: short waits keep them quick.
constexpr InstancePatience kBriefPatience{100ms, 300ms, 20ms};

// A folder in app.lock's place: the first start runs on the folder's own
// lock and says why; a second start, which finds no app answering, does
// not run beside it and tells the user.
TEST(InstanceStart, TheFoldersLockStandsInForAnAppLockThatIsNotAFile) {
    const testing::TempDir home;
    const std::filesystem::path folder = home / "config";
    std::filesystem::create_directories(folder / "app.lock");
    const RecordingLogSink log;

    const InstanceStart first = startInstance(folder / "config.json", {}, kBriefPatience);
    ASSERT_FALSE(first.exitStatus) << log.text();
    EXPECT_NE(log.text().find("[QVN] " + (folder / "app.lock").string() +
                              ": not a plain file; the folder's own lock stands in for it"),
              std::string::npos)
        << log.text();

    const InstanceStart second = startInstance(folder / "config.json", {}, kBriefPatience);
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_FALSE(second.lock);
    EXPECT_EQ(second.notice, unansweredNotice(std::nullopt));
}

// Where not even the folder can be opened, nothing shows whether an app
// runs on it: the start does not run, and says why.
TEST(InstanceStart, AStartThatCanLockNothingDoesNotRun) {
    const testing::TempDir home;
    std::ofstream(home / "plain") << "a file where the folder's parent should be";
    const std::filesystem::path folder = home / "plain" / "config";
    const RecordingLogSink log;

    const InstanceStart start = startInstance(folder / "config.json", {}, kBriefPatience);

    EXPECT_EQ(start.exitStatus, 1);
    EXPECT_FALSE(start.lock);
    ASSERT_TRUE(start.notice);
    EXPECT_EQ(start.notice->title, uiKey("Quorvane cannot start"));
    ASSERT_EQ(start.notice->paragraphs.size(), 3U);
    const UIText& failure = start.notice->paragraphs[1];
    EXPECT_EQ(failure.kind, UIText::Kind::verbatim);
    EXPECT_NE(failure.text.find((folder / "app.lock").string()), std::string::npos) << failure.text;
    EXPECT_NE(log.text().find("[QVN] not starting: without the one-app lock, an app already running on " +
                              folder.string() + " could not be told apart"),
              std::string::npos)
        << log.text();
}

} // namespace
} // namespace qvn
