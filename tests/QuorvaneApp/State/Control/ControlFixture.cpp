/*
 * Starts the control server on the fixture's state and carries requests to it over the socket. A
 * client thread blocks on the exchange while the test's thread runs the executor that the server
 * needs in order to answer. Each way of asking ends in replyLine, and result and error add the
 * check of "ok".
 */
#include "ControlFixture.hpp"

#include "support/ControlSocketClient.hpp"
#include "support/ProcessWait.hpp"
#include "QVNCore/Support/Json.hpp"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace qvn::testing {

using nlohmann::json;

namespace {

// The reply line without its newline, parsed; null for no reply.
json replyLine(const std::optional<std::string>& reply) {
    // A line cut off before its newline counts as no reply. The empty check must come before
    // back().
    if (!reply || reply->empty() || reply->back() != '\n') return nullptr;
    return parseJson(reply->substr(0, reply->size() - 1));
}

} // namespace

void ControlFixture::SetUp() {
    AppStateFixture::SetUp();
    control_ = std::make_unique<AppControl>(makeState().shared_from_this(), [this] { ++quitRequests; },
                                            controlSocket());
    ASSERT_TRUE(control_->start());
}

void ControlFixture::TearDown() {
    // The server goes first, since it uses the state that the base class tears down and its quit
    // callback refers to this fixture.
    control_.reset();
    AppStateFixture::TearDown();
}

json ControlFixture::ask(const std::string& line) {
    // Only the flag is shared while both threads run; reply is read after join, so it needs no
    // lock.
    std::atomic<bool> done{false};
    std::optional<std::string> reply;
    std::thread client([&] {
        reply = controlExchange(controlSocket().string(), line + "\n", false);
        done = true;
    });
    executor.runUntil([&] { return done.load(); }, std::chrono::seconds(30));
    client.join();
    return replyLine(reply);
}

json ControlFixture::askWhileTimePasses(const std::string& command, const json& args,
                                        const std::function<bool()>& ready) {
    using namespace std::chrono_literals;
    std::atomic<bool> done{false};
    std::optional<std::string> reply;
    std::thread client([&] {
        reply = controlExchange(controlSocket().string(),
                                toCompactJson({{"id", command}, {"command", command}, {"args", args}}) + "\n", false);
        done = true;
    });
    stepUntil([&] { return done.load(); }, [&] {
        executor.runUntil([&] { return done.load(); }, 50ms);
        // Each round gives the executor up to 50 ms of real time, then moves the virtual clock by
        // 100 ms, but not before ready holds.
        if (ready()) executor.advance(100ms);
    });
    client.join();
    return replyLine(reply);
}

json ControlFixture::askFromProcess(const json& request) {
    return replyLine(controlExchangeFromProcess(controlSocket().string(), toCompactJson(request) + "\n", executor));
}

json ControlFixture::ask(const std::string& command, const json& args) {
    return ask(toCompactJson({{"id", command}, {"command", command}, {"args", args}}));
}

json ControlFixture::result(const std::string& command, const json& args) {
    const json reply = ask(command, args);
    EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
    return reply.value("result", json());
}

json ControlFixture::error(const std::string& command, const json& args) {
    const json reply = ask(command, args);
    EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
    return reply.value("error", json());
}

} // namespace qvn::testing
