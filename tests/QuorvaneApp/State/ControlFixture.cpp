/*
 * Sets up, drives and takes down the control API for a test. A request starts in ask(), crosses
 * the socket on a client thread, and is handled by the server through the API while the test's
 * thread runs the executor. result() and error() add a check of the outcome on top of ask(). The
 * commands act on the same AppState that tests can inspect, and startHelper() must run first in
 * tests that need the helper to answer.
 */
#include "ControlFixture.hpp"

#include "ControlSocketClient.hpp"
#include "QuorvaneApp/State/ControlCommands.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/Support/Json.hpp"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace qvn::testing {

namespace fs = std::filesystem;
using nlohmann::json;

void ControlFixture::SetUp() {
    PlatformFixture::SetUp();
    state = AppState::make(environment());
    // Quitting is only counted here, so a quit request cannot end the test process.
    api = std::make_unique<AppControlAPI>(executor, [this] { ++quitRequests; }, controlCommands(state));
    server = std::make_unique<AppControlServer>(controlSocket().string(), executor,
                                                [this](std::string request) { return api->handle(std::move(request)); });
    // The server's handler reaches the API through the fixture, so the API has to exist before the
    // server starts.
    ASSERT_TRUE(server->start());
}

void ControlFixture::TearDown() {
    // Reverse order of SetUp(): the server goes first because its handler dereferences `api`.
    server.reset();
    api.reset();
    state.reset();
    helperProcess_.reset();
    PlatformFixture::TearDown();
}

// The machine's own parts, which the private root stands in for, but for
// the folders, the helper socket, the variables and the network.
AppEnvironment ControlFixture::environment() {
    AppEnvironment environment = AppEnvironment::system(executor);
    environment.helperSocketPath = helperSocket().string();
    environment.configURL = configDir() / "config.json";
    // Looks in the map at each call, so a variable set after SetUp() is seen by later reads. A
    // name missing there counts as unset, whatever the real process environment holds.
    environment.variables = [this](const std::string& name) -> std::optional<std::string> {
        const auto value = variables.find(name);
        if (value == variables.end()) return std::nullopt;
        return value->second;
    };
    environment.feedbackTransport = [](HTTPRequest) -> Task<HTTPResponse> {
        throw std::runtime_error("no network in tests");
        // Never reached, but it makes the lambda a coroutine, so the exception is raised inside
        // the task and not by a plain function call.
        co_return HTTPResponse{};
    };
    environment.mainBundle = std::nullopt;
    return environment;
}

json ControlFixture::ask(const std::string& line) {
    std::atomic<bool> done{false};
    std::optional<std::string> reply;
    // The exchange blocks until the server closes the connection, and the server needs the
    // executor, which runs on this thread. Doing both on one thread would deadlock.
    std::thread client([&] {
        reply = controlExchange(controlSocket().string(), line + "\n", false);
        done = true;
    });
    executor.runUntil([&] { return done.load(); }, std::chrono::seconds(30));
    client.join();
    // A reply without its closing newline counts as no reply and gives JSON null.
    if (!reply || reply->empty() || reply->back() != '\n') return nullptr;
    return parseJson(reply->substr(0, reply->size() - 1));
}

json ControlFixture::ask(const std::string& command, const json& args) {
    return ask(toCompactJson({{"id", command}, {"command", command}, {"args", args}}));
}

json ControlFixture::result(const std::string& command, const json& args) {
    const json reply = ask(command, args);
    // A missing "ok" reads as false here and as true in error(), so it fails the check in both. A
    // null reply makes value() throw, which also fails the test.
    EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
    return reply.value("result", json());
}

json ControlFixture::error(const std::string& command, const json& args) {
    const json reply = ask(command, args);
    EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
    return reply.value("error", json());
}

void ControlFixture::startHelper() {
    // The rule must be in place before the helper needs sudo. It names the user running the tests
    // and covers pmset alone.
    writeRootFile("etc/sudoers.d/quorvane-app-native-pmset",
                  std::string(::getpwuid(::getuid())->pw_name) + " ALL=(ALL) NOPASSWD: /usr/bin/pmset\n",
                  fs::perms::owner_read | fs::perms::group_read);
    helperProcess_ = std::make_unique<ChildGroup>(
        std::vector<std::string>{QVN_BUILD_BIN_DIR "/qvn-helper", "--socket", helperSocket().string()});
    ManualExecutor blockingOnly;
    const HelperClient probe(blockingOnly, helperSocket().string());
    // The socket may not be there yet just after the launch, so an exception means "ask again". A
    // failed wait ends only this function, not the calling test.
    ASSERT_TRUE(waitUntil([&] {
        try {
            return !probe.exchange("STATUS").empty();
        } catch (const std::exception&) {
            return false;
        }
    }));
}

std::optional<std::string> ControlFixture::sleepDisabled() {
    return pmsetValue(BoundedProcess::run("/usr/bin/pmset", {"-g"}, 10).stdoutText, "SleepDisabled");
}

} // namespace qvn::testing
