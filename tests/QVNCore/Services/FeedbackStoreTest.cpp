/*
 * Runs feedback submissions and flushes against scripted server answers, then checks both the
 * returned result and the outbox file left on disk. Each store gets a fake transport that plays
 * its answers back in request order, a clock fixed at kStoreNow and an executor that moves only
 * when run() or runUntil() pumps it. The queue is read back through a separate FeedbackOutbox on
 * the same path, so the checks see what was written to disk and not what a store holds in memory.
 * The last test leaves the outbox aside and covers where the endpoint address comes from.
 */
#include "QVNCore/Services/FeedbackStore.hpp"

#include "FakeFeedbackTransport.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Services/FeedbackAnswer.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "support/PlatformFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeFeedbackTransport;
using testing::Offline;
using Result = FeedbackSubmitResult;

// Removal judges ages by the real clock, so the store's clock stays near it.
const double kStoreNow = currentSecondsSince1970();
// The .invalid domain is reserved and never resolves, so a request that bypassed the fake could
// reach no server.
constexpr const char* kEndpoint = "https://feedback.example.invalid/feedback";

// The default creation time equals the store's clock, which makes the entry's age zero; a test
// about expiry has to pass an earlier time itself.
FeedbackEntry entry(const std::string& id, double createdAt = kStoreNow) {
    return {id, createdAt, FeedbackCategory::idea, "message " + id, std::nullopt, {}};
}

HTTPResponse http(int status, std::string body = {}) { return {status, std::move(body)}; }

// Keeps the order of the entries, so comparing the ids also checks the order in the queue.
std::vector<std::string> ids(const std::vector<FeedbackEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& queued : entries) result.push_back(queued.id);
    return result;
}

class FeedbackStoreTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The last test expects defaultOutboxURL() to give this same path, so the two file names
        // have to change together.
        outboxURL_ = configDir() / "feedback-outbox.json";
    }

    // Each call builds a new store over the same outbox file, so what one store queued can be
    // picked up by the next. The caller keeps its own shared pointer to the fake when it wants to
    // count the requests afterwards.
    FeedbackStore store(const std::shared_ptr<FakeFeedbackTransport>& fake) {
        return FeedbackStore(executor_, std::string(kEndpoint), outboxURL_, [] { return kStoreNow; },
                             fake->transport());
    }

    // Turns an asynchronous call into a blocking one: the task is spawned on the manual executor,
    // which is then pumped until the handle is done or 30 seconds pass. It also serves tasks
    // without a value, such as flush(), because returning a void expression is allowed.
    template <class T>
    T run(Task<T> task) {
        const auto handle = spawn(executor_, std::move(task));
        EXPECT_TRUE(executor_.runUntil([&] { return handle.isDone(); }, 30s));
        return handle.result();
    }

    // Loads with the store's own clock. Loading leaves out entries that are too old at the time it
    // is given, so an expired entry could still be in the file without showing up here.
    std::vector<std::string> queuedIds() const { return ids(FeedbackOutbox(outboxURL_).load(kStoreNow)); }

    ManualExecutor executor_;
    fs::path outboxURL_;
};

// One scripted answer and the result it must lead to; the expected outbox content is derived from
// the result's kind.
struct AnswerCase {
    const char* name;
    testing::ScriptedAnswer answer;
    Result expected;
};

// Covers the three outcomes. 200, 201 and 204 count as delivered; 400, 404, 410 and 422 are final
// refusals that carry a text; 429, 503, 302, 199, an answer without a status and a failed
// connection keep the entry for a later try.
TEST_F(FeedbackStoreTest, EachAnswerClassGivesItsResultAndOutbox) {
    // The link is looked up key by key. A number under issueUrl is skipped and html_url is used,
    // but the string "nope" under issue_url ends the search even though url holds a good address.
    // The value is trimmed and must be https, in any letter case, with a host; otherwise the
    // result is still sent, just without a link. For a refusal, error wins over message, then
    // comes the trimmed body, then "HTTP 404" built from the status.
    const AnswerCase cases[] = {
        {"201 with issue_url in blanks", http(201, R"({"issue_url":"  https://issues.example/q/7 \n"})"),
         Result::sent("https://issues.example/q/7")},
        {"plain http address", http(200, R"({"issueUrl":"http://issues.example/q/7"})"), Result::sent()},
        {"address without host", http(200, R"({"html_url":"https:///q/7"})"), Result::sent()},
        {"body not an object", http(200, R"(["https://issues.example/q/7"])"), Result::sent()},
        {"number falls through to html_url", http(200, R"({"issueUrl":7,"html_url":"https://h.example/7"})"),
         Result::sent("https://h.example/7")},
        {"a string ends the search", http(200, R"({"issue_url":"nope","url":"https://h.example/7"})"),
         Result::sent()},
        {"url last", http(204, R"({"url":"HTTPS://h.example/7"})"), Result::sent("HTTPS://h.example/7")},
        {"422 with error", http(422, R"({"error":"Message too short","message":"other"})"),
         Result::rejected("Message too short")},
        {"400 with message only", http(400, R"({"message":"Bad category"})"), Result::rejected("Bad category")},
        {"400 with empty error", http(400, R"( {"error":""} )"), Result::rejected(R"({"error":""})")},
        {"404 with empty body", http(404), Result::rejected("HTTP 404")},
        {"410 with invalid UTF-8", http(410, "\xFF\xFE"), Result::rejected("HTTP 410")},
        {"429", http(429, R"({"error":"slow down"})"), Result::queued()},
        {"503", http(503), Result::queued()},
        {"302", http(302), Result::queued()},
        {"199", http(199), Result::queued()},
        {"not HTTP", HTTPResponse{std::nullopt, "x"}, Result::queued()},
        {"offline", Offline{}, Result::queued()},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left, since a queued result writes the file and the next
        // case may expect none.
        fs::remove(outboxURL_);
        const auto fake = FakeFeedbackTransport::make({c.answer});
        // The temporary store lives until the end of the full expression, so it outlasts the task
        // that run() is waiting for.
        EXPECT_EQ(run(store(fake).submit(entry("e1"))), c.expected) << c.name;
        const bool kept = c.expected.kind == Result::Kind::queued;
        EXPECT_EQ(queuedIds(), kept ? std::vector<std::string>{"e1"} : std::vector<std::string>{}) << c.name;
        // After a delivery or a refusal the file itself must be absent; an empty list on disk
        // would fail here.
        EXPECT_EQ(fs::exists(outboxURL_), kept) << c.name;
    }
}

// The limit counts characters as a reader sees them. Each accented letter here is two code points
// and three bytes, so 300 of them are 900 bytes and the kept 200 are 600. Cutting by bytes or code
// points would keep fewer letters and could separate an accent from its base.
TEST_F(FeedbackStoreTest, RejectionTextIsCutToTwoHundredCharacters) {
    std::string accented;
    for (int index = 0; index < 300; ++index) accented += "e\xCC\x81"; // e and a combining acute: one character
    std::string expected;
    for (int index = 0; index < 200; ++index) expected += "e\xCC\x81";
    EXPECT_EQ(rejectionText(R"({"error":")" + accented + R"("})", 422), expected);
    // A body that is not JSON is used as the text itself and gets the same limit: 250 letters
    // become 200.
    EXPECT_EQ(rejectionText(std::string(250, 'x'), 400), std::string(200, 'x'));
}

// Compares the whole request, so the method, both headers and the 8 second timeout are pinned as
// well. The expected body comes from encodeFeedbackEntry, which means this test shows that the
// encoding is posted unchanged, not what it looks like.
TEST_F(FeedbackStoreTest, PostsTheCompactEntryAsJson) {
    const auto fake = FakeFeedbackTransport::make({http(201)});
    FeedbackEntry sent = entry("e1");
    sent.email = "ann@example.com";
    run(store(fake).submit(sent));
    // An assertion that ends the test, because front() on an empty list below would be undefined.
    ASSERT_EQ(fake->requests().size(), 1U);
    const HTTPRequest expected{kEndpoint,
                               "POST",
                               {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
                               encodeFeedbackEntry(sent),
                               8s};
    EXPECT_EQ(fake->requests().front(), expected);
}

TEST_F(FeedbackStoreTest, OfflineSubmissionGoesOutWithTheNextFlush) {
    const auto fake = FakeFeedbackTransport::make({Offline{}, http(201)});
    // The same store is used for both steps; its first request fails and its second, made by the
    // flush, is accepted.
    const FeedbackStore feedback = store(fake);
    EXPECT_EQ(run(feedback.submit(entry("e1"))), Result::queued());
    EXPECT_THAT(queuedIds(), ElementsAre("e1"));

    run(feedback.flush());
    // One request for the failed submission and one for the retry.
    EXPECT_EQ(fake->requests().size(), 2U);
    EXPECT_FALSE(fs::exists(outboxURL_));
}

// A flush works through the queue from the front. A delivered or refused entry is dropped and the
// next one is tried, while an entry that has to stay queued ends the run, so the entries behind it
// keep their places without being sent.
TEST_F(FeedbackStoreTest, FlushStopsAtTheFirstEntryThatStaysQueued) {
    // In the second case a third answer is scripted but must stay unused: e2 fails, so e3 is never
    // tried and the count stops at 2.
    const struct { const char* name; std::vector<testing::ScriptedAnswer> answers; std::vector<std::string> left;
                   std::size_t tried; } cases[] = {
        {"accepted, refused, offline", {http(200), http(422, R"({"error":"no"})"), Offline{}}, {"e3"}, 3},
        {"accepted, offline", {http(200), Offline{}, http(200)}, {"e2", "e3"}, 2},
    };
    for (const auto& c : cases) {
        // Saving replaces the whole file, including the e3 that the first case leaves behind.
        FeedbackOutbox(outboxURL_).save({entry("e1"), entry("e2"), entry("e3")});
        const auto fake = FakeFeedbackTransport::make(c.answers);
        run(store(fake).flush());
        EXPECT_EQ(queuedIds(), c.left) << c.name;
        EXPECT_EQ(fake->requests().size(), c.tried) << c.name;
    }
}

TEST_F(FeedbackStoreTest, FlushTidiesTheFileAndLeavesAnEmptyOutboxAlone) {
    const auto fake = FakeFeedbackTransport::make();
    // With no file to begin with, a flush must neither create one nor send anything.
    run(store(fake).flush());
    EXPECT_FALSE(fs::exists(outboxURL_));
    EXPECT_TRUE(fake->requests().empty());

    // An entry 31 days old is past the age limit, while e1 has age zero.
    FeedbackOutbox(outboxURL_).save({entry("old", kStoreNow - 31 * 24 * 3600), entry("e1")});
    run(store(fake).flush());
    // The single request is for e1; the expired entry is dropped without being sent. This fake has
    // no scripted answers, and e1 stays queued after its attempt.
    EXPECT_EQ(fake->requests().size(), 1U);
    // Loading as if it were 40 days earlier puts both creation times in the future, so the age
    // filter hides neither. Had the old entry stayed in the file, it would appear here; with
    // kStoreNow it would be filtered out and the check would prove nothing.
    const auto onDisk = FeedbackOutbox(outboxURL_).load(kStoreNow - 40 * 24 * 3600);
    EXPECT_THAT(ids(onDisk), ElementsAre("e1"));
}

TEST_F(FeedbackStoreTest, ReportThatCouldNotBeQueuedIsNotCalledQueued) {
    // A plain file now stands where the outbox's parent folder would be, so the system refuses the
    // path with "Not a directory".
    std::ofstream(configDir() / "blocked") << "a file where the outbox folder should be";
    outboxURL_ = configDir() / "blocked/feedback-outbox.json";

    // The connection fails and the entry cannot be written either, so the result must be notSaved
    // with the system's message rather than a promise to send later.
    const Result offline = run(store(FakeFeedbackTransport::make({Offline{}})).submit(entry("e1")));
    EXPECT_EQ(offline.kind, Result::Kind::notSaved);
    EXPECT_THAT(offline.text, ::testing::HasSubstr("Not a directory"));

    // An accepted submission needs no outbox, so the same unusable path does not spoil the result.
    EXPECT_EQ(run(store(FakeFeedbackTransport::make({http(201)})).submit(entry("e1"))), Result::sent());
}

// Every round starts both on the worker pool at once; unserialised, the
// flush's rewrite of the file regularly drops the entry just queued.
TEST_F(FeedbackStoreTest, FlushRacingASubmissionKeepsBothEntries) {
    for (int round = 0; round < 30; ++round) {
        FeedbackOutbox(outboxURL_).save({entry("waiting")});
        // Two answers are enough, because the submission makes one request and the flush stops
        // after its first 503. As neither entry is delivered, both must be in the file whichever
        // task finishes first.
        const auto fake = FakeFeedbackTransport::make({http(503), http(503)});
        const FeedbackStore feedback = store(fake);
        // Both tasks are spawned before either is waited for. The store is declared before them
        // and outlives them, since the assertion below waits for both to finish.
        const auto flushing = spawn(executor_, feedback.flush());
        const auto submitting = spawn(executor_, feedback.submit(entry("new")));
        ASSERT_TRUE(executor_.runUntil([&] { return flushing.isDone() && submitting.isDone(); }, 30s));
        std::vector<std::string> left = queuedIds();
        // Which task writes first differs from round to round, so the order in the file is not
        // part of the check.
        std::sort(left.begin(), left.end());
        ASSERT_THAT(left, ElementsAre("new", "waiting")) << "round " << round;
    }
}

// The variable is trimmed before use, and an unset, empty, blank or malformed value falls back to
// the default. The environment belongs to the whole process, so the variable is removed again
// after the loop.
TEST_F(FeedbackStoreTest, EndpointComesFromTheEnvironmentWhenItIsAURL) {
    const struct { std::optional<std::string> variable; std::string endpoint; } cases[] = {
        {std::nullopt, FeedbackStore::defaultEndpoint},
        {"", FeedbackStore::defaultEndpoint},
        {" \n\t", FeedbackStore::defaultEndpoint},
        {"not a url", FeedbackStore::defaultEndpoint},
        {" http://127.0.0.1:9/feedback\n", "http://127.0.0.1:9/feedback"},
    };
    for (const auto& c : cases) {
        if (c.variable) {
            ::setenv(kFeedbackURLVariable, c.variable->c_str(), 1);
        } else {
            ::unsetenv(kFeedbackURLVariable);
        }
        EXPECT_EQ(FeedbackStore::resolvedEndpoint(), c.endpoint) << c.variable.value_or("(unset)");
        // Without an explicit endpoint the constructor must resolve the address the same way as
        // the static function checked just above.
        const auto fake = FakeFeedbackTransport::make();
        EXPECT_EQ(FeedbackStore(executor_, std::nullopt, std::nullopt, [] { return kStoreNow; }, fake->transport()).endpoint(),
                  c.endpoint);
    }
    ::unsetenv(kFeedbackURLVariable);
    EXPECT_EQ(FeedbackStore::defaultOutboxURL(), configDir() / "feedback-outbox.json");
    EXPECT_TRUE(std::string_view(FeedbackStore::defaultEndpoint).starts_with("https://"));
    EXPECT_NE(std::string_view(FeedbackStore::defaultEndpoint).find(".invalid/feedback"), std::string_view::npos);
}

} // namespace
} // namespace qvn
