/*
 * Feeds raw request texts to the control API and compares whole reply envelopes, so a missing or
 * extra key fails a test as a wrong value does. The fixture registers handlers that echo, fail or
 * stall, and runs them on a manual executor whose clock moves only when a test advances it. Delays
 * and time-outs of an hour therefore cost no real time. Requests normally go through ask(), which
 * runs them to their end. Tests about unfinished commands spawn handle() themselves, and two tests
 * put an AppControlServer in front and talk to it from a client process.
 */
#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include "support/ControlSocketClient.hpp"
#include "QuorvaneApp/State/Control/AppControlServer.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Support/Json.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qvn {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class AppControlAPITest : public ::testing::Test {
protected:
    // The co_return after each throw is never reached, but it makes the lambda a coroutine, so the
    // exception travels through the task instead of escaping from the call that creates it. The
    // stalling lambdas capture this and merely return stall()'s task, so the waiting coroutine
    // does not depend on the lambda object. files.pick and disk.purge have the same body as stall
    // because the API treats those two names differently.
    AppControlAPITest()
        : api(executor, [this] { ++quitRequests; },
              {
                  {"echo", [](const json& args) -> Task<json> { co_return args; }},
                  {"nan", [](const json&) -> Task<json> { co_return json{{"load", std::nan("")}}; }},
                  {"broken", [](const json&) -> Task<json> { co_return json{{"name", "caf\xC3"}}; }},
                  {"throws", [](const json&) -> Task<json> { throw std::runtime_error("disk on fire"); co_return json(); }},
                  {"missing", [](const json&) -> Task<json> { throw ControlFailure("not_found", "No such app."); co_return json(); }},
                  {"stall", [this](const json&) -> Task<json> { return stall(); }},
                  {"files.pick", [this](const json&) -> Task<json> { return stall(); }},
                  {"disk.purge", [this](const json&) -> Task<json> { return stall(); }},
              }) {}

    // Stays unfinished until a test advances the clock by an hour, then answers with an empty
    // object.
    Task<json> stall() {
        co_await sleepFor(executor, std::chrono::hours(1));
        co_return json::object();
    }

    // Runs the request as far as it gets without the clock moving, then parses the reply. It suits
    // only requests that finish without a wait; a stalled command has no result to read yet.
    json ask(const std::string& request) {
        auto handle = spawn(executor, api.handle(request));
        executor.runUntilIdle();
        return parseJson(handle.result());
    }

    // Must be declared before api, which is constructed with it: members are built in this order
    // and destroyed in reverse.
    ManualExecutor executor;
    int quitRequests = 0;
    AppControlAPI api;
};

// The envelope of a refused or failed request. It has no "result" key, and the id is an empty
// string when the request gave none that could be used.
json failure(const std::string& id, const std::string& code, const std::string& message) {
    return {{"id", id}, {"ok", false}, {"error", {{"code", code}, {"message", message}}}};
}

json success(const std::string& id, json result) { return {{"id", id}, {"ok", true}, {"result", std::move(result)}}; }

TEST_F(AppControlAPITest, AnswersEveryRequestWithAnEnvelope) {
    // The id is echoed only if it is a string, so 7 comes back as "". Command names match exactly,
    // including case and leading spaces, and args that are not an object reach the handler as {}.
    // A lone \xC3 in a result is replaced by U+FFFD, while NaN fails the whole reply. The name
    // holding a NUL needs its length given: 17 characters of prefix, 6 of "status", the NUL and 9
    // more make 33, where a plain literal would stop after 23.
    const std::vector<std::pair<std::string, json>> cases = {
        {R"({"id":"a","command":"nope"})", failure("a", "unknown_command", "Unknown command: nope")},
        {R"({"id":7,"command":"nope"})", failure("", "unknown_command", "Unknown command: nope")},
        {R"({"command":"Echo"})", failure("", "unknown_command", "Unknown command: Echo")},
        {R"({"id":"s","command":" echo"})", failure("s", "unknown_command", "Unknown command:  echo")},
        {R"({"id":"m","command":""})", failure("m", "bad_request", "Missing command.")},
        {R"({"id":"m","command":3})", failure("m", "bad_request", "Missing command.")},
        {R"({"id":"m"})", failure("m", "bad_request", "Missing command.")},
        {"[]", failure("", "bad_request", "Invalid JSON.")},
        {R"("echo")", failure("", "bad_request", "Invalid JSON.")},
        {"", failure("", "bad_request", "Invalid JSON.")},
        {"{\"id\":\"\xFF\"}", failure("", "bad_request", "Invalid JSON.")},
        {R"({"id":"e","command":"echo","args":{"x":1}})", success("e", {{"x", 1}})},
        {R"({"id":"e","command":"echo","args":[1,2]})", success("e", json::object())},
        {R"({"id":"e","command":"echo","args":"x=1"})", success("e", json::object())},
        {R"({"id":"e","command":"echo"})", success("e", json::object())},
        {R"({"id":"n","command":"nan"})", failure("n", "failed", "Result was not JSON-serialisable.")},
        {R"({"id":"b","command":"broken"})", success("b", {{"name", "caf\uFFFD"}})},
        {R"({"id":"t","command":"throws"})", failure("t", "failed", "disk on fire")},
        {R"({"id":"f","command":"missing"})", failure("f", "not_found", "No such app.")},
        {R"({"id":"z","command":"status\u0000 and more"})",
         failure("z", "unknown_command", std::string("Unknown command: status\0 and more", 33))},
        {R"({"id":"q","command":"app.quit"})", failure("q", "confirmation", "app.quit needs confirm=true.")},
        {R"({"id":"q","command":"app.quit","args":{"confirm":"true"}})",
         failure("q", "confirmation", "app.quit needs confirm=true.")},
        {R"({"id":"q","command":"app.quit","args":{"confirm":0}})",
         failure("q", "confirmation", "app.quit needs confirm=true.")},
    };
    for (const auto& [request, expected] : cases) {
        SCOPED_TRACE(request);
        EXPECT_EQ(ask(request), expected);
    }
    // Longer than the 200 ms between a confirmed quit and its callback, so a quit scheduled by one
    // of the refused requests would have been counted by now.
    executor.advance(1s);
    EXPECT_EQ(quitRequests, 0);
}

// `text` (ASCII) in UTF-16 or UTF-32 of either byte order, with `mark` first.
std::string encoded(std::string_view text, std::size_t width, bool bigEndian, std::string_view mark = "") {
    std::string bytes(mark);
    for (const char character : text) {
        std::string unit(width, '\0');
        // The other bytes of the unit stay zero. For '{' (0x7B) and width 2 this gives 00 7B in
        // big-endian order and 7B 00 in little-endian order.
        unit[bigEndian ? width - 1 : 0] = character;
        bytes += unit;
    }
    return bytes;
}

TEST_F(AppControlAPITest, ReadsRequestsInEveryUnicodeEncoding) {
    using namespace std::string_view_literals;
    const std::string request = R"({"id":"u","command":"echo","args":{"x":1}})";
    // The marks that contain zero bytes are string_view literals because a plain literal ends at
    // its first NUL: the UTF-32BE mark would become empty, and FF FE 00 00 would shrink to the
    // UTF-16LE mark. The cut cases are big-endian, where a newline is 00 0A or 00 00 00 0A, so
    // cutting before 0A leaves one or three zero bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + request},
        {"UTF-16BE", encoded(request, 2, true)},
        {"UTF-16LE", encoded(request, 2, false)},
        {"UTF-16BE with a mark", encoded(request, 2, true, "\xFE\xFF")},
        {"UTF-16LE with a mark", encoded(request, 2, false, "\xFF\xFE")},
        {"UTF-32BE", encoded(request, 4, true)},
        {"UTF-32LE", encoded(request, 4, false)},
        {"UTF-32BE with a mark", encoded(request, 4, true, "\x00\x00\xFE\xFF"sv)},
        {"UTF-32LE with a mark", encoded(request, 4, false, "\xFF\xFE\x00\x00"sv)},
        // A line read up to its "\n" byte leaves the newline's first bytes.
        {"UTF-16BE cut at the newline", encoded(request, 2, true) + std::string(1, '\0')},
        {"UTF-32BE cut at the newline", encoded(request, 4, true) + std::string(3, '\0')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ask(bytes), success("u", {{"x", 1}}));
    }
    // The request is split inside the id's quotes so that raw UTF-16 units can be put there.
    const std::string start = encoded(R"({"id":")", 2, true);
    const std::string end = encoded(R"(","command":"echo"})", 2, true);
    // D83D DE00 is a surrogate pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The view keeps the
    // final zero byte.
    EXPECT_EQ(ask(start + std::string("\xD8\x3D\xDE\x00"sv) + end), success("\U0001F600", json::object()));
    // The high surrogate is followed by the closing quote, 00 22, instead of a low surrogate, so
    // the text cannot be decoded.
    EXPECT_EQ(ask(start + "\xD8\x3D" + end), failure("", "bad_request", "Invalid JSON."));
    // A leftover odd byte is forgiven only as the zero of a cut newline; this one is not zero.
    EXPECT_EQ(ask(encoded(request, 2, true) + "\x7D"), failure("", "bad_request", "Invalid JSON."));
}

TEST_F(AppControlAPITest, ReplyIsCompactAndAnUnwritableResultFails) {
    // Compared as text, since parsing would hide spacing and key order. Keys come out sorted
    // because the JSON library keeps objects in a sorted map.
    EXPECT_EQ(AppControlAPI::reply("r", true, json{{"a", json::array({1, 2})}}, std::nullopt),
              R"({"id":"r","ok":true,"result":{"a":[1,2]}})");
    // JSON has no infinity. The reply turns into a failure although ok was passed as true, and it
    // keeps the id so the client can still match it.
    EXPECT_EQ(AppControlAPI::reply("r", true, json::array({INFINITY}), std::nullopt),
              R"({"error":{"code":"failed","message":"Result was not JSON-serialisable."},"id":"r","ok":false})");
}

TEST_F(AppControlAPITest, QuitRepliesFirstAndRequestsTheQuit200msLater) {
    EXPECT_EQ(ask(R"({"id":"q","command":"app.quit","args":{"confirm":true}})"), success("q", {{"quitting", true}}));
    EXPECT_EQ(quitRequests, 0);
    // Checks both sides of the boundary: nothing at 199 ms, the quit at 200 ms. ask() itself moved
    // no time.
    executor.advance(199ms);
    EXPECT_EQ(quitRequests, 0);
    executor.advance(1ms);
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(AppControlAPITest, AnswersAClientProcessOverTheSocket) {
    testing::TempDir dir;
    const std::string path = (dir / "control.sock").string();
    AppControlServer server(path, executor, [this](std::string request) { return api.handle(std::move(request)); });
    ASSERT_TRUE(server.start());
    const std::vector<std::pair<std::string, json>> cases = {
        {"{\"id\":\"a\",\"command\":\"nope\"}\n", failure("a", "unknown_command", "Unknown command: nope")},
        {"[]\n", failure("", "bad_request", "Invalid JSON.")},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        // The handler runs on this executor and nothing else in the test drives it, so the
        // exchange needs it while the client process waits.
        const auto reply = testing::controlExchangeFromProcess(path, line, executor);
        ASSERT_TRUE(reply && !reply->empty());
        // The API's reply has no newline; the one that ends the line is added on the way out, so
        // it is checked and cut off before parsing.
        EXPECT_EQ(reply->back(), '\n');
        EXPECT_EQ(parseJson(reply->substr(0, reply->size() - 1)), expected);
    }
}

// Each may hold a worker of the shared pool or an open dialog for as long as
// the user takes: a fifth is refused at once, other commands go on, and a
// place comes free when one ends.
TEST_F(AppControlAPITest, RunsAtMostFourCommandsThatWaitOnTheUser) {
    // Only spawns the request. Unlike ask(), it leaves the command free to stay unfinished.
    const auto start = [&](const std::string& command) {
        return spawn(executor, api.handle(R"({"id":"l","command":")" + command + "\"}"));
    };
    std::vector<SpawnHandle<std::string>> running;
    // Two of each name, which shows that both commands count towards one shared limit of four.
    for (const char* command : {"files.pick", "disk.purge", "files.pick", "disk.purge"}) running.push_back(start(command));
    // Brings all four to their wait, so the places are taken before the fifth request arrives.
    executor.runUntilIdle();
    const json busy = failure("l", "busy",
                              "files.pick was not started: 4 commands that wait on the user or on a long removal are "
                              "running; try again once one has ended.");
    EXPECT_EQ(ask(R"({"id":"l","command":"files.pick"})"), busy);
    EXPECT_EQ(ask(R"({"id":"e","command":"echo"})"), success("e", json::object()));

    executor.advance(std::chrono::hours(1));
    for (const auto& handle : running) EXPECT_EQ(parseJson(handle.result()), success("l", json::object()));
    const auto again = start("files.pick");
    executor.runUntilIdle();
    // A refusal would have finished at once, so being unfinished shows that the command got a
    // place. The result is read only if the check fails, when there is one.
    EXPECT_FALSE(again.isDone()) << again.result();
    executor.advance(std::chrono::hours(1));
    EXPECT_EQ(parseJson(again.result()), success("l", json::object()));
}

// A command still running when the server's wait ends gets a failure that
// says so; those that wait on the user or a long removal are waited for.
TEST_F(AppControlAPITest, ACommandPastTheWaitIsAnsweredOrWaitedFor) {
    // No value means the server should go on waiting. The decision rests on the request text
    // alone: disk.delete is not even registered in this fixture.
    for (const char* command : {"disk.delete", "disk.purge", "files.pick"}) {
        EXPECT_EQ(AppControlAPI::overdue(std::string(R"({"id":"w","command":")") + command + "\"}"), std::nullopt)
            << command;
    }
    const json running = failure("s", "still_running",
                                 "stall is still running; the app finishes it on its own, and a later request reads "
                                 "its outcome.");
    EXPECT_EQ(parseJson(AppControlAPI::overdue(R"({"id":"s","command":"stall"})").value()), running);

    testing::TempDir dir;
    const std::string path = (dir / "control.sock").string();
    AppControlServerLimits limits;
    // Far shorter than the hour stall needs, so the wait is sure to end first.
    limits.handlerWait = 100ms;
    AppControlServer server(
        path, executor, [this](std::string request) { return api.handle(std::move(request)); },
        AppControlAPI::overdue, limits);
    ASSERT_TRUE(server.start());
    const auto reply = testing::controlExchangeFromProcess(path, "{\"id\":\"s\",\"command\":\"stall\"}\n", executor);
    ASSERT_TRUE(reply && !reply->empty());
    // The reply must be one whole line, with nothing before or after it.
    EXPECT_EQ(std::count(reply->begin(), reply->end(), '\n'), 1);
    EXPECT_EQ(parseJson(reply->substr(0, reply->size() - 1)), running);
}

} // namespace
} // namespace qvn
