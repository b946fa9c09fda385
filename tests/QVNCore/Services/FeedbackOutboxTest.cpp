/*
 * Exercises the on-disk queue of unsent feedback through real files in a temporary folder. Entries
 * go in by append or save and come back through load, which takes the current time as an argument
 * so that expiry can be tested exactly. The tests also cover the queue's limit of ten, file and
 * folder permissions, and recovery from unreadable content.
 */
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

// A fixed moment in seconds since 1970 keeps the age checks independent of when the tests run.
const double kOutboxNow = *parseIso8601("2026-06-01T12:00:00Z");
constexpr double kThirtyDays = 30 * 24 * 3600;

FeedbackEntry outboxEntry(const std::string& id, double createdAt = kOutboxNow) {
    return {id, createdAt, FeedbackCategory::bug, "message " + id, std::nullopt, {}};
}

std::vector<std::string> outboxIds(const std::vector<FeedbackEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& queued : entries) result.push_back(queued.id);
    return result;
}

std::string contents(const fs::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Neither config nor quorvane exists at the start, so the first save must create both. Member
// order matters: folder_ is built from temp_, and outbox_ from folder_.
class FeedbackOutboxTest : public ::testing::Test {
protected:
    testing::TempDir temp_;
    fs::path folder_ = temp_ / "config/quorvane";
    FeedbackOutbox outbox_{folder_ / "feedback-outbox.json"};
};

TEST_F(FeedbackOutboxTest, SavesACompactArrayInAPrivateFileAndFolder) {
    outbox_.append(outboxEntry("a"), kOutboxNow);
    EXPECT_EQ(contents(outbox_.url().path()), R"([{"category":"bug","createdAt":"2026-06-01T12:00:00Z","diagnostics":{},)"
                                       R"("id":"a","message":"message a"}])");
    EXPECT_EQ(fs::status(outbox_.url().path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all);
    // The intermediate folder gets the private mode too, not just the innermost one.
    EXPECT_EQ(fs::status(temp_ / "config").permissions(), fs::perms::owner_all);
}

TEST_F(FeedbackOutboxTest, KeepsTheTenNewestAndRequeuesAnIdAtTheEnd) {
    // The eleventh append pushes out e1, the oldest.
    for (int index = 1; index <= 11; ++index) outbox_.append(outboxEntry("e" + std::to_string(index)), kOutboxNow);
    EXPECT_THAT(outboxIds(outbox_.load(kOutboxNow)),
                ElementsAre("e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11"));

    // The old e5 is taken out before the limit is applied. Trimming eleven entries first would
    // have cost e2 its place.
    const auto queue = outbox_.append(outboxEntry("e5"), kOutboxNow);
    EXPECT_THAT(outboxIds(queue), ElementsAre("e2", "e3", "e4", "e6", "e7", "e8", "e9", "e10", "e11", "e5"));
    // The returned queue must match what was written to disk.
    EXPECT_EQ(outbox_.load(kOutboxNow), queue);
}

TEST_F(FeedbackOutboxTest, DropsEntriesOlderThanThirtyDays) {
    // The limit is inclusive: an entry exactly thirty days old stays, and one second more drops
    // it.
    outbox_.save({outboxEntry("expired", kOutboxNow - kThirtyDays - 1), outboxEntry("boundary", kOutboxNow - kThirtyDays),
                  outboxEntry("new")});
    EXPECT_THAT(outboxIds(outbox_.load(kOutboxNow)), ElementsAre("boundary", "new"));
    EXPECT_THAT(outboxIds(outbox_.append(outboxEntry("next"), kOutboxNow)), ElementsAre("boundary", "new", "next"));
}

TEST_F(FeedbackOutboxTest, UnreadableFileReadsAsEmptyAndIsReplaced) {
    fs::create_directories(folder_);
    // Covers broken JSON, a non-array, an entry lacking fields and an element that isn't an
    // object. None of them may throw, or one damaged file would block new feedback.
    for (const char* text : {"not json", "{}", R"([{"id":"x"}])", "[1]"}) {
        std::ofstream(outbox_.url().path()) << text;
        EXPECT_TRUE(outbox_.load(kOutboxNow).empty()) << text;
    }
    EXPECT_THAT(outboxIds(outbox_.append(outboxEntry("a"), kOutboxNow)), ElementsAre("a"));
}

TEST_F(FeedbackOutboxTest, RemovingTheLastEntryDeletesTheFileAndTheNextSaveRecreatesIt) {
    const double now = currentSecondsSince1970(); // remove judges ages by the real clock
    // Entries dated with the fixed clock could count as expired inside remove, so these carry the
    // current time.
    outbox_.save({outboxEntry("a", now), outboxEntry("b", now)});
    outbox_.remove("a");
    EXPECT_THAT(outboxIds(outbox_.load(now)), ElementsAre("b"));
    outbox_.remove("b");
    EXPECT_FALSE(fs::exists(outbox_.url().path()));

    // Deleting the parent as well makes the next append rebuild the folders and apply the private
    // modes again.
    fs::remove_all(temp_ / "config");
    outbox_.append(outboxEntry("c", now), now);
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(outbox_.url().path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FeedbackOutboxTest, ExistingFolderKeepsItsMode) {
    fs::create_directories(folder_);
    // Group read and execute are added so that a save which resets the mode would show up.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    outbox_.append(outboxEntry("a"), kOutboxNow);
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(FeedbackOutboxTest, SaveFailsWhenTheFolderCannotBeMade) {
    // A regular file occupies the name of the parent folder, so creating the folder fails, and
    // append must pass that on rather than lose the entry silently.
    std::ofstream(temp_ / "config") << "a file in the way";
    EXPECT_THROW(outbox_.append(outboxEntry("a"), kOutboxNow), std::system_error);
}

} // namespace
} // namespace qvn
