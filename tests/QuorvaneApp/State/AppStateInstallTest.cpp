// Installing or repairing the helper from the application state: with a
// scripted installer, and with the real one through the platform root's
// stand-ins (on the shared default socket).

#include "AppStateFixture.hpp"

#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/Support/Log.hpp"
#include "support/DefaultHelperSocket.hpp"
#include "support/RecordingCommandRunner.hpp"

#include <unistd.h>

#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The build passes the directory as a string literal macro, so the two literals join into one path
// at compile time.
constexpr const char* kBuiltHelper = QVN_BUILD_BIN_DIR "/qvn-helper";

// Splits on newlines. The newline that ends the last line adds no empty entry, and an empty text
// gives an empty list, so a whole log can be compared entry by entry.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// Fixture for the scripted installer. A test calls scriptInstaller before makeSession, then
// install, and afterwards reads the runner's commands, the probe times and the log to see which
// steps ran and when.
class AppStateInstall : public testing::AppStateFixture {
protected:
    void SetUp() override {
        AppStateFixture::SetUp();
        // Names the binary to install. A test that wants a build without a helper clears the
        // variable again before it makes the session.
        variables["QVN_HELPER_SOURCE"] = kBuiltHelper;
    }

    // Every part of the installer is scripted: the commands succeed, the
    // new helper verifies, and the default socket answers a status on the
    // probes that `serving` marks (the first is the activation's own).
    void scriptInstaller(std::vector<bool> serving) {
        // Kept in a member because the probe reads it later, long after this call has returned.
        serving_ = std::move(serving);
        HelperInstaller::Parts parts = HelperInstaller::Parts::system();
        parts.home = home();
        parts.runner = runner;
        parts.uid = 501;
        // The number of probes so far picks the answer, and an index past the end of the list
        // counts as no answer. With {true, false, false, true} the probes 0 and 3 get "0" while 1
        // and 2 get nothing; with {true} the activation is answered and no later check is.
        parts.probe = [this](const std::string&) -> std::optional<std::string> {
            const std::size_t index = probeTimes.size();
            // Recorded before the answer is chosen, so unanswered probes count too. The time is
            // the executor's virtual one, which makes the gaps between probes exact.
            probeTimes.push_back(executor.now() - TimePoint{});
            if (index < serving_.size() && serving_[index]) return "0";
            return std::nullopt;
        };
        parts.verifyCandidate = [](const fs::path&, const std::string&) { return true; };
        // A throwaway installer built from the parts so far, just to ask where the helper goes.
        // The home must be set by now, or the path would lie outside the test's folder.
        const fs::path installed = HelperInstaller(parts).helperURL();
        // Whatever pid is asked about appears to run the installed helper, which makes the pid
        // file written below believable. The path is captured by value, as the local one ends with
        // this function.
        parts.processPath = [installed](pid_t) { return installed.string(); };
        parts.socketPresent = [](const std::string&) { return false; };
        // One attempt leaves the activation a single probe, index 0, so that index 1 is the first
        // of the later serving checks.
        parts.servingAttempts = 1;
        // An output stream creates no folders, so without this the pid file would silently not be
        // written.
        fs::create_directories(HelperInstaller(parts).pidFileURL().parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // an installer looks at it.
        std::ofstream(HelperInstaller(parts).pidFileURL()) << "4242\n";
        installerParts = std::move(parts);
    }

    // Runs the installation to its end, moving virtual time on whenever
    // all it does is wait for it.
    bool install() {
        const auto handle = spawn(executor, session().installHelper());
        while (!handle.isDone()) {
            // Stops at whichever comes first, the end or a pending timer. The limit turns an
            // installation that reaches neither into a failure instead of an endless loop.
            if (!executor.runUntil([&] { return handle.isDone() || executor.pendingCount() > 0; },
                                   std::chrono::seconds(20))) {
                ADD_FAILURE() << "the installation stalled";
                return false;
            }
            // Lets all ready work run before the clock moves, so that time passes only when the
            // installation has nothing left to do but wait.
            executor.runUntilIdle();
            if (!handle.isDone() && executor.pendingCount() > 0) {
                // Called before the clock moves, so the hook sees the installation still under
                // way, once for each wait.
                if (onWait) onWait();
                // The step equals the gap the tests expect between two serving checks.
                executor.advance(milliseconds(500));
            }
        }
        return handle.result();
    }

    // The moments of the serving checks after the activation, from the first.
    std::vector<milliseconds> servingCheckTimes() const {
        std::vector<milliseconds> times;
        // Probe 0 belongs to the activation and is left out. The rest are measured from probe 1,
        // so the first entry is 0; with fewer than two probes the result is empty.
        for (std::size_t index = 1; index < probeTimes.size(); ++index) {
            times.push_back(std::chrono::duration_cast<milliseconds>(probeTimes[index] - probeTimes[1]));
        }
        return times;
    }

    // Shared with the installer's parts, so the test can read the commands after the installation
    // has run them.
    std::shared_ptr<testing::RecordingCommandRunner> runner = std::make_shared<testing::RecordingCommandRunner>();
    // One entry for each probe; its size is also the index of the next scripted answer.
    std::vector<Duration> probeTimes;
    // Empty unless a test sets it; install calls it at each wait.
    std::function<void()> onWait;
    RecordingLogSink log;

private:
    std::vector<bool> serving_;
};

TEST_F(AppStateInstall, AHelperServingOnTheThirdCheckIsReadyAfterTwoWaits) {
    scriptInstaller({true, false, false, true});
    makeSession();
    // Starts as true so that the check for false below fails if the hook was never called.
    bool secondResult = true;
    onWait = [&] {
        if (!onWait) return;
        // A second installation asked for while the first waits. It must end within this idle run,
        // without the clock moving, since its result is read at once.
        const auto second = spawn(executor, session().installHelper());
        executor.runUntilIdle();
        secondResult = second.result();
    };

    EXPECT_TRUE(install());
    EXPECT_FALSE(secondResult);
    // Checks at 0, 500 and 1000 ms: two failures, each followed by a wait, then the answer.
    EXPECT_EQ(servingCheckTimes(), (std::vector<milliseconds>{milliseconds(0), milliseconds(500), milliseconds(1000)}));
    // The hook runs at both waits, hence two "already running" lines between the activation and
    // the final "ok".
    EXPECT_EQ(lines(log.text()), (std::vector<std::string>{
                                     "[QVN] helper install: files ok=true Helper files installed.",
                                     "[QVN] helper install: rules ok=true Passwordless rules already present.",
                                     "[QVN] helper install: activate ok=true Helper v3 bootstrapped.",
                                     "[QVN] helper install: already running",
                                     "[QVN] helper install: already running",
                                     "[QVN] helper install: ok",
                                 }));
    ASSERT_TRUE(context().banner().value());
    EXPECT_EQ(context().banner().value()->text, "Helper v3 installed and answering. Sleep control is ready.");
    EXPECT_EQ(context().banner().value()->tone, Tone::info);
    EXPECT_EQ(savedConfig()["helperInstalled"], true);
    EXPECT_TRUE(session().config().value().helperInstalled);
    EXPECT_TRUE(session().nuclearReady().value());
    EXPECT_TRUE(context().busy().keys().value().empty());
}

TEST_F(AppStateInstall, AHelperThatNeverServesBringsThePreviousOneBack) {
    // The one answer goes to the activation, so the helper starts but fails each serving check
    // after that.
    scriptInstaller({true});
    makeSession();

    EXPECT_FALSE(install());
    EXPECT_EQ(servingCheckTimes().size(), 10u);
    // Ten checks have nine waits between them, 9 x 500 ms = 4500 ms; no further check follows the
    // tenth.
    EXPECT_EQ(servingCheckTimes().back(), milliseconds(4500));
    // The last command takes the new helper down again, in the domain of the scripted uid 501.
    EXPECT_EQ(runner->lines().back(), "/bin/launchctl bootout gui/501/com.qvn.helper.v3");
    ASSERT_TRUE(context().banner().value());
    EXPECT_EQ(context().banner().value()->text, "Helper v3 did not answer. No previous helper to restore.");
    EXPECT_EQ(context().banner().value()->tone, Tone::error);
    EXPECT_EQ(lines(log.text()).back(), "[QVN] helper install: v3Serving failed; No previous helper to restore.");
    // Compared with true rather than false, so that a key that was never saved passes as well.
    EXPECT_NE(savedConfig()["helperInstalled"], true);
    EXPECT_TRUE(context().busy().keys().value().empty());
}

TEST_F(AppStateInstall, WithoutAHelperBinaryNoStepRuns) {
    scriptInstaller({true});
    // Takes back the variable set in SetUp, so no source for the binary is left.
    variables.clear();
    makeSession();

    EXPECT_FALSE(install());
    EXPECT_EQ(context().banner().value()->text,
              "This build has no qvn-helper binary. Run scripts/build-app, or point QVN_HELPER_SOURCE at one.");
    // The whole text is compared, which also shows that no step logged anything after this line.
    EXPECT_EQ(log.text(), "[QVN] helper install: no helper binary in the bundle\n");
    EXPECT_TRUE(runner->lines().empty());
    EXPECT_TRUE(probeTimes.empty());
    EXPECT_FALSE(fs::exists(home() / ".qvn/qvn-helper"));
}

TEST_F(AppStateInstall, TheShutdownRuleCheckKeepsTheConfigurationInStep) {
    // No probe would be answered; the rule check rests on the runner's commands alone.
    scriptInstaller({});
    makeSession();
    int configNotices = 0;
    const auto configs = session().config().subscribe([&](const AppConfig&) { ++configNotices; });

    finish(session().checkShutdownRule());
    EXPECT_TRUE(session().nuclearReady().value());
    EXPECT_EQ(savedConfig()["nuclearSudoInstalled"], true);
    EXPECT_TRUE(session().config().value().nuclearSudoInstalled);
    // The exact number of notices is left open; what matters is that the second check adds none.
    const int afterFirst = configNotices;
    EXPECT_GT(afterFirst, 0);

    // The file's write time shows a needless save that would leave the content the same.
    const auto written = fs::last_write_time(configDir() / "config.json");
    finish(session().checkShutdownRule());
    EXPECT_EQ(configNotices, afterFirst) << "an unchanged rule re-reads nothing";
    EXPECT_EQ(fs::last_write_time(configDir() / "config.json"), written);

    // The runner lets commands succeed unless told otherwise. Failing this exact command line
    // makes the rule look withdrawn.
    runner->answer("/usr/bin/sudo -n -l /sbin/shutdown", {1, "not allowed"});
    finish(session().checkShutdownRule());
    EXPECT_FALSE(session().nuclearReady().value());
    // Must be a saved false here, since the first check had already written true.
    EXPECT_EQ(savedConfig()["nuclearSudoInstalled"], false);
}

// The real installer with the root's stand-ins and the built helper, which
// serves the shared default socket: never beside another DefaultSocket
// test, and never while someone else serves that socket.
class AppStateInstallDefaultSocket : public testing::AppStateFixture {
protected:
    void SetUp() override {
        AppStateFixture::SetUp();
        if (testing::somethingListens(HelperInstaller::defaultSocket)) {
            // Skipping returns from SetUp but TearDown still runs; the flag below is then still
            // false, so the other program's helper is not booted out.
            GTEST_SKIP() << "a program already serves " << HelperInstaller::defaultSocket << "; it is left alone";
        }
        // Set before a test can install anything, so that one failing halfway is cleaned up too.
        mayHaveBootstrapped_ = true;
        variables["QVN_HELPER_SOURCE"] = kBuiltHelper;
        // The real installer serves the default socket, so the session has to ask there and not at
        // the fixture's own path.
        helperSocket = HelperInstaller::defaultSocket;
    }

    void TearDown() override {
        if (mayHaveBootstrapped_) {
            // Done before the base tears down, while what the fixture set up for the helper still
            // stands.
            EXPECT_TRUE(testing::bootOutInstalledHelper());
        }
        AppStateFixture::TearDown();
    }

    RecordingLogSink log;

private:
    // True once SetUp has found the socket free, which makes whatever serves it later this test's
    // to remove.
    bool mayHaveBootstrapped_ = false;
};

TEST_F(AppStateInstallDefaultSocket, InstallsTheBuiltHelperAndSaysSo) {
    writeRootFile("var/osascript.json", R"({"approve": true})");
    makeSession();

    EXPECT_TRUE(finish(session().installHelper()));
    EXPECT_EQ(lines(log.text()), (std::vector<std::string>{
                                     "[QVN] helper install: files ok=true Helper files installed.",
                                     "[QVN] helper install: rules ok=true Passwordless rules installed.",
                                     "[QVN] helper install: activate ok=true Helper v3 bootstrapped.",
                                     "[QVN] helper install: ok",
                                 }));
    ASSERT_TRUE(context().banner().value());
    EXPECT_EQ(context().banner().value()->text, "Helper v3 installed and answering. Sleep control is ready.");
    EXPECT_EQ(context().banner().value()->tone, Tone::info);
    EXPECT_EQ(savedConfig()["helperInstalled"], true);
    EXPECT_TRUE(session().helperReady());
    EXPECT_EQ(session().helperSleepDisabled().value(), false);
    // The rule's file is the reference: the published value and the saved flag must both agree
    // with it.
    const bool shutdownRule = readRootFile("etc/sudoers.d/quorvane-app-shutdown").has_value();
    EXPECT_TRUE(shutdownRule);
    EXPECT_EQ(session().nuclearReady().value(), shutdownRule);
    EXPECT_EQ(savedConfig()["nuclearSudoInstalled"], shutdownRule);
}

TEST_F(AppStateInstallDefaultSocket, ACancelledApprovalStopsBeforeTheActivation) {
    writeRootFile("var/osascript.json", R"({"approve": false})");
    makeSession();

    EXPECT_FALSE(finish(session().installHelper()));
    const std::vector<std::string> written = lines(log.text());
    // Two lines mean that no activation was logged; the assertion also guards the indexing below.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "[QVN] helper install: files ok=true Helper files installed.");
    const std::string prefix = "[QVN] helper install: rules ok=false ";
    // Must hold before the substr below, which throws when the prefix is longer than the line.
    ASSERT_TRUE(written[1].starts_with(prefix + "Administrator approval failed: ")) << written[1];
    ASSERT_TRUE(context().banner().value());
    // The banner carries the logged reason without its prefix, whatever the wording after "failed:
    // " is.
    EXPECT_EQ(context().banner().value()->text, written[1].substr(prefix.size()));
    EXPECT_EQ(context().banner().value()->tone, Tone::error);
    // SetUp found the socket free, so a listener now could only come from an activation.
    EXPECT_FALSE(testing::somethingListens(HelperInstaller::defaultSocket));
    EXPECT_NE(savedConfig()["helperInstalled"], true);
}

} // namespace
} // namespace qvn
