/*
 * Sends feedback through the real transport to an HTTP server on the loopback interface and checks
 * both what arrives and what the store reports. The store turns an answer into a sent result and a
 * failed connection into a queued entry on disk, while the transport on its own reports failure by
 * throwing. All tasks run on a manual executor, so nothing moves until the fixture pumps it.
 */
#include "QVNCore/Services/LiveFeedbackTransport.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Services/FeedbackStore.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/PlatformFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Pair;
using Header = std::pair<std::string, std::string>;

class LiveFeedbackTransportTest : public testing::PlatformFixture {
protected:
    // The environment belongs to the whole process, so a URL left set would reach later tests.
    void TearDown() override {
        ::unsetenv(kFeedbackURLVariable);
        PlatformFixture::TearDown();
    }

    // Pumps the executor until the task ends or 30 seconds pass. The handle is returned either
    // way, and an exception from the task surfaces only when the caller asks for result().
    template <class T>
    SpawnHandle<T> start(Task<T> task) {
        const auto handle = spawn(executor_, std::move(task));
        EXPECT_TRUE(executor_.runUntil([&] { return handle.isDone(); }, 30s));
        return handle;
    }

    ManualExecutor executor_;
};

TEST_F(LiveFeedbackTransportTest, PostsTheEntryToTheConfiguredEndpoint) {
    const testing::LoopbackHttpServer server(201, R"({"issue_url":"https://issues.example/q/12"})");
    ::setenv(kFeedbackURLVariable, server.url("/feedback").c_str(), 1);
    // No URL is passed here, so the endpoint has to come from the environment variable set above.
    const FeedbackStore store(executor_, std::nullopt, std::nullopt, [] { return currentSecondsSince1970(); },
                              liveFeedbackTransport(executor_));
    // The message ends in a character of three UTF-8 bytes, so a length counted in characters
    // would differ from the Content-Length checked below.
    const FeedbackEntry entry{"A1", currentSecondsSince1970(), FeedbackCategory::bug, "It froze \xE2\x9D\x84",
                              "ann@example.com", {{"os", "14.5"}}};

    EXPECT_EQ(start(store.submit(entry)).result(), FeedbackSubmitResult::sent("https://issues.example/q/12"));

    const auto requests = server.requests();
    // front() on an empty vector is undefined, so the count must stop the test.
    ASSERT_EQ(requests.size(), 1U);
    const auto& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/feedback");
    EXPECT_EQ(request.body, encodeFeedbackEntry(entry));
    EXPECT_THAT(request.headers, Contains(Header{"Content-Type", "application/json"}));
    EXPECT_THAT(request.headers, Contains(Header{"Accept", "application/json"}));
    EXPECT_THAT(request.headers, Contains(Header{"Content-Length", std::to_string(request.body.size())}));
    // An Expect header would have the client wait for the server's go-ahead before sending the
    // body.
    for (const auto& [name, value] : request.headers) EXPECT_NE(name, "Expect") << value;
    // A delivered entry must leave no outbox file behind.
    EXPECT_FALSE(fs::exists(store.outbox().url().path()));
}

TEST_F(LiveFeedbackTransportTest, UnreachableEndpointLeavesTheEntryQueued) {
    // The server lives only for the inner block. Its URL is well formed, but nothing listens there
    // once the block ends.
    std::string closedURL;
    {
        const testing::LoopbackHttpServer gone(200, "");
        closedURL = gone.url("/feedback");
    }
    const FeedbackStore store(executor_, closedURL, std::nullopt, [] { return currentSecondsSince1970(); },
                              liveFeedbackTransport(executor_));
    const FeedbackEntry entry{"A2", currentSecondsSince1970(), FeedbackCategory::idea, "m", std::nullopt, {}};

    EXPECT_EQ(start(store.submit(entry)).result(), FeedbackSubmitResult::queued());
    // A second outbox opened on the same path shows that the entry reached the disk and not just
    // the store's memory.
    EXPECT_EQ(FeedbackOutbox(store.outbox().url()).load(currentSecondsSince1970()).size(), 1U);
}

TEST_F(LiveFeedbackTransportTest, SpeaksOnlyHttpAndHttps) {
    // The file really exists, so the request fails over its scheme and not over a missing file.
    const fs::path secret = home() / "secret.txt";
    std::ofstream(secret) << "not for sending";
    const HTTPRequest request{"file://" + secret.string(), "POST", {}, "body", 2s};
    // The transport is called without a store, which would turn the failure into a queued result.
    const auto handle = start(liveFeedbackTransport(executor_)(request));
    EXPECT_THROW(handle.result(), TransportError);
}

} // namespace
} // namespace qvn
