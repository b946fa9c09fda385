// The app's end while a worker job is still in hand: a reading waits on a
// helper that takes the connection and never answers, and the app quits
// meanwhile. The end is held back after the static destructors (a library
// the test preloads, as a slow exit would), so a reading that went on would
// spawn its pmset into what they freed; under AddressSanitizer that ends
// the app with a report and a failure status.

#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/DefaultHelperSocket.hpp"
#include "support/LaunchedApp.hpp"
#include "support/PlatformFixture.hpp"
#include "support/ProcessWait.hpp"
#include "support/ScriptedHelper.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Longer than the helper's time-out (5 s), after which the reading would
// go on to spawn.
constexpr const char* kHoldBackSeconds = "12";

class StalledHelperDefaultSocket : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        if (testing::somethingListens(HelperInstaller::defaultSocket)) {
            GTEST_SKIP() << "a program already serves " << HelperInstaller::defaultSocket;
        }
        // Nothing listens there: a socket file left behind by a helper that ended.
        fs::remove(HelperInstaller::defaultSocket);
        helper_ = std::make_unique<testing::ScriptedHelper>(HelperInstaller::defaultSocket,
                                                            std::map<std::string, std::string>{});
    }

    void TearDown() override {
        app_.reset();
        helper_.reset();
        PlatformFixture::TearDown();
    }

    nlohmann::json ask(const nlohmann::json& request) const {
        const auto reply =
            testing::controlExchange((configDir() / "control.sock").string(), request.dump() + "\n", false);
        return reply ? nlohmann::json::parse(*reply) : nlohmann::json();
    }

    std::unique_ptr<testing::ScriptedHelper> helper_;
    std::unique_ptr<testing::LaunchedApp> app_;
};

TEST_F(StalledHelperDefaultSocket, AQuitDuringAReadingEndsWellAndNoJobRunsIntoTheExit) {
    const fs::path log = home() / "app.log";
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    app_ = std::make_unique<testing::LaunchedApp>(
        *this,
        std::map<std::string, std::string>{
            {"QVN_SKIP_SETUP", "1"},
            {"LD_PRELOAD", QVN_EXIT_HOLDBACK},
            {"QVN_EXIT_HOLDBACK_SECONDS", kHoldBackSeconds},
            // The preloaded library comes before the sanitizer's runtime.
            {"ASAN_OPTIONS", std::string(sanitizerOptions ? sanitizerOptions : "") + ":verify_asan_link_order=0"}},
        log);
    ASSERT_TRUE(testing::waitUntil([&] { return ask({{"id", "0"}, {"command", "status"}}).is_object(); }, 30s))
        << "the app never answered on its control socket";
    ASSERT_TRUE(testing::waitUntil([&] { return !helper_->requests().empty(); }, 30s))
        << "no reading asked the helper";

    const nlohmann::json quit = ask({{"id", "1"}, {"command", "app.quit"}, {"args", {{"confirm", true}}}});
    ASSERT_EQ(quit.value("ok", false), true) << quit.dump();
    ASSERT_TRUE(testing::waitUntilGone(app_->pid(), 60s)) << "the app was still running 60 s after the quit";
    const std::optional<platform::ExitStatus> ended = app_->waitForExit();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->succeeded()) << "ended with " << ended->shellCode() << "\n" << readWholeFile(log);
    EXPECT_EQ(readWholeFile(log).find("AddressSanitizer"), std::string::npos) << readWholeFile(log);
}

} // namespace
} // namespace qvn
