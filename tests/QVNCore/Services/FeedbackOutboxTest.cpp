#include "QVNCore/Services/FeedbackOutbox.hpp"

#include "QVNCore/Support/TimeCodec.hpp"
#include "support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const double kNow = *parseIso8601("2026-06-01T12:00:00Z");
constexpr double kThirtyDays = 30 * 24 * 3600;

FeedbackEntry entry(const std::string& id, double createdAt = kNow) {
    return {id, createdAt, FeedbackCategory::bug, "message " + id, std::nullopt, {}};
}

std::vector<std::string> ids(const std::vector<FeedbackEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& queued : entries) result.push_back(queued.id);
    return result;
}

std::string contents(const fs::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

class FeedbackOutboxTest : public ::testing::Test {
protected:
    testing::TempDir temp_;
    fs::path folder_ = temp_ / "config/quorvane";
    FeedbackOutbox outbox_{folder_ / "feedback-outbox.json"};
};

TEST_F(FeedbackOutboxTest, SavesACompactArrayInAPrivateFileAndFolder) {
    outbox_.append(entry("a"), kNow);
    EXPECT_EQ(contents(outbox_.url()), R"([{"category":"bug","createdAt":"2026-06-01T12:00:00Z","diagnostics":{},)"
                                       R"("id":"a","message":"message a"}])");
    EXPECT_EQ(fs::status(outbox_.url()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(temp_ / "config").permissions(), fs::perms::owner_all);
}

TEST_F(FeedbackOutboxTest, KeepsTheTenNewestAndRequeuesAnIdAtTheEnd) {
    for (int index = 1; index <= 11; ++index) outbox_.append(entry("e" + std::to_string(index)), kNow);
    EXPECT_THAT(ids(outbox_.load(kNow)), ElementsAre("e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11"));

    const auto queue = outbox_.append(entry("e5"), kNow);
    EXPECT_THAT(ids(queue), ElementsAre("e2", "e3", "e4", "e6", "e7", "e8", "e9", "e10", "e11", "e5"));
    EXPECT_EQ(outbox_.load(kNow), queue);
}

TEST_F(FeedbackOutboxTest, DropsEntriesOlderThanThirtyDays) {
    outbox_.save({entry("expired", kNow - kThirtyDays - 1), entry("boundary", kNow - kThirtyDays), entry("new")});
    EXPECT_THAT(ids(outbox_.load(kNow)), ElementsAre("boundary", "new"));
    EXPECT_THAT(ids(outbox_.append(entry("next"), kNow)), ElementsAre("boundary", "new", "next"));
}

TEST_F(FeedbackOutboxTest, UnreadableFileReadsAsEmptyAndIsReplaced) {
    fs::create_directories(folder_);
    for (const char* text : {"not json", "{}", R"([{"id":"x"}])", "[1]"}) {
        std::ofstream(outbox_.url()) << text;
        EXPECT_TRUE(outbox_.load(kNow).empty()) << text;
    }
    EXPECT_THAT(ids(outbox_.append(entry("a"), kNow)), ElementsAre("a"));
}

TEST_F(FeedbackOutboxTest, RemovingTheLastEntryDeletesTheFileAndTheNextSaveRecreatesIt) {
    const double now = currentSecondsSince1970(); // remove judges ages by the real clock
    outbox_.save({entry("a", now), entry("b", now)});
    outbox_.remove("a");
    EXPECT_THAT(ids(outbox_.load(now)), ElementsAre("b"));
    outbox_.remove("b");
    EXPECT_FALSE(fs::exists(outbox_.url()));

    fs::remove_all(temp_ / "config");
    outbox_.append(entry("c", now), now);
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(outbox_.url()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FeedbackOutboxTest, ExistingFolderKeepsItsMode) {
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    outbox_.append(entry("a"), kNow);
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(FeedbackOutboxTest, SaveFailsWhenTheFolderCannotBeMade) {
    std::ofstream(temp_ / "config") << "a file in the way";
    EXPECT_THROW(outbox_.append(entry("a"), kNow), std::system_error);
}

} // namespace
} // namespace qvn
