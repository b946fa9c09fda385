/*
 * Checks what resumeIfNeeded() makes of the session keys an earlier run left on disk. A test
 * writes the configuration, builds a store that reads it, and then resumes; construction alone
 * sends the helper nothing. A session with time left or without an end goes on and sends DISABLE,
 * one at zero sends ENABLE and is recorded as over, and an idle record is left alone. A stop or
 * start that arrives while the resume waits for the helper wins over it. Without a private
 * configuration folder, an idle resume also probes for a leftover sleep-disabled flag.
 */
#include "support/SessionStoreFixture.hpp"
#include "QVNCore/Support/Log.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kNotRunning = "Quorvane helper is not running. Open the app to install or repair it.";

nlohmann::json sessionKeys(bool isAwake, std::int64_t remaining, std::int64_t totalDuration) {
    return {{"isAwake", isAwake}, {"remaining", remaining}, {"totalDuration", totalDuration}};
}

class SessionResumeTest : public testing::SessionStoreFixture {
protected:
    nlohmann::json savedSessionKeys() const {
        // Reduces the file to the three session keys so that a comparison ignores other settings.
        // The object is const, and operator[] cannot add a missing key there, so all three must be
        // on disk.
        const auto saved = savedConfig();
        return sessionKeys(saved["isAwake"], saved["remaining"], saved["totalDuration"]);
    }
};

TEST_F(SessionResumeTest, EachPersistedStateResumesAsItWasLeft) {
    struct Case {
        nlohmann::json persisted;
        SessionSnapshot resumed;
        Strings commands;
        nlohmann::json onDiskAfter;
    };
    // In the first case 90 seconds remain of a recorded 60, so the total is raised to 90 in memory
    // while the file keeps 60.
    const Case cases[] = {
        {sessionKeys(true, 90, 60), {SessionKind::timed, 90, 90}, {"DISABLE"}, sessionKeys(true, 90, 60)},
        {sessionKeys(true, -1, 0), {SessionKind::forever, -1, 0}, {"DISABLE"}, sessionKeys(true, -1, 0)},
        // Ran out on disk while the app was not running.
        {sessionKeys(true, 0, 60), {}, {"ENABLE"}, sessionKeys(false, 0, 0)},
        // With a private configuration folder no STATUS probe is sent.
        {sessionKeys(false, 30, 60), {}, {}, sessionKeys(false, 30, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.persisted.dump());
        writeConfig(c.persisted);
        helper->clearCommands();
        published.clear();
        makeStore();
        EXPECT_TRUE(helper->commands().empty());
        run(store().resumeIfNeeded());
        EXPECT_EQ(store().snapshot(), c.resumed);
        EXPECT_EQ(helper->commands(), c.commands);
        EXPECT_EQ(savedSessionKeys(), c.onDiskAfter);
        EXPECT_EQ(published, std::vector<SessionSnapshot>{c.resumed});
        EXPECT_EQ(display->isDisplayAwake(), c.resumed.isActive());
    }
}

TEST_F(SessionResumeTest, AResumedSessionGoesOnCountingFromThePersistedRemainder) {
    writeConfig(sessionKeys(true, 90, 120));
    makeStore();
    run(store().resumeIfNeeded());
    advanceSeconds(2);
    EXPECT_EQ(store().snapshot(), (SessionSnapshot{SessionKind::timed, 88, 120}));
    EXPECT_EQ(savedConfig()["remaining"], 88);
}

TEST_F(SessionResumeTest, AFailedDisableKeepsTheSessionAndReconcileRetriesIt) {
    writeConfig(sessionKeys(true, -1, 0));
    helper->fail("DISABLE", kNotRunning);
    makeStore();
    run(store().resumeIfNeeded());
    // Unlike a refused start(), a refused resume keeps its session, and the reconcile on the fifth
    // tick sends DISABLE again.
    EXPECT_TRUE(store().forever());
    EXPECT_EQ(store().lastError(), kNotRunning);
    EXPECT_TRUE(display->isDisplayAwake());

    helper->succeed("DISABLE");
    const auto publishedBefore = published.size();
    advanceSeconds(5);
    EXPECT_EQ(helper->count("DISABLE"), 2u);
    EXPECT_FALSE(store().lastError());
    // Clearing the error publishes once; the ticks of a session without an end publish nothing
    // themselves.
    EXPECT_EQ(published.size(), publishedBefore + 1);
}

TEST_F(SessionResumeTest, AStopDuringTheResumeKeepsWhatTheStopLeft) {
    writeConfig(sessionKeys(true, 600, 600));
    makeStore();
    helper->hold("DISABLE");
    const auto resuming = spawn(executor, store().resumeIfNeeded());
    executor.runUntilIdle();
    run(store().stop(""));
    const auto publishedAfterStop = published;

    helper->release();
    executor.runUntilIdle();
    EXPECT_TRUE(resuming.isDone());
    // The stop sends the first ENABLE while DISABLE is held. The resume sends the second when it
    // finds its session gone, in case the DISABLE took effect last, and publishes nothing.
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE", "ENABLE"}));
    EXPECT_EQ(published, publishedAfterStop);
    EXPECT_EQ(store().snapshot(), SessionSnapshot{});
}

TEST_F(SessionResumeTest, AStartDuringTheExpiredSessionsEnableKeepsSleepDisabled) {
    writeConfig(sessionKeys(true, 0, 60));
    makeStore();
    helper->hold("ENABLE");
    const auto resuming = spawn(executor, store().resumeIfNeeded());
    executor.runUntilIdle();
    run(store().start(60));

    helper->release();
    executor.runUntilIdle();
    EXPECT_TRUE(resuming.isDone());
    // The late ENABLE may undo the start's DISABLE, so the resume sends DISABLE again when it
    // finds a running session, and leaves that session's keys on disk.
    EXPECT_EQ(helper->commands(), (Strings{"ENABLE", "DISABLE", "DISABLE"}));
    EXPECT_EQ(store().snapshot(), (SessionSnapshot{SessionKind::timed, 60, 60}));
    EXPECT_EQ(savedSessionKeys(), sessionKeys(true, 60, 60));
}

// Without QVN_CONFIG_DIR the store reads the configuration of the (temporary)
// home folder and probes for a flag left behind by an earlier run.
class SessionStaleFlagTest : public testing::SessionStoreFixture {
public:
    SessionStaleFlagTest() : SessionStoreFixture(ConfigDir::unset) {}
};

TEST_F(SessionStaleFlagTest, ClearsASleepDisabledFlagThatNoSessionOwns) {
    struct Case {
        std::optional<std::string> statusReply;  // nothing: STATUS fails
        bool enableFails;
        Strings commands;
        std::string log;
    };
    const std::string cleared = "[QVN] cleared a stale sleep-disabled flag with no session\n";
    // Of these replies, 1 alone counts as a set flag; another text or a failed STATUS leads to no
    // ENABLE.
    const Case cases[] = {
        {"1", false, {"STATUS", "ENABLE"}, cleared},
        {"1", true, {"STATUS", "ENABLE"}, cleared},
        {"0", false, {"STATUS"}, ""},
        {"yes", false, {"STATUS"}, ""},
        {std::nullopt, false, {"STATUS"}, ""},
    };
    ASSERT_EQ(std::getenv("QVN_CONFIG_DIR"), nullptr);
    // writeConfig() below replaces the file, so the test stops here unless the path lies under the
    // temporary home.
    ASSERT_TRUE(configPath().string().starts_with(home().string()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusReply.value_or("<failure>") + (c.enableFails ? " failing ENABLE" : ""));
        // A repair that failed leaves its record for the next launch.
        writeConfig(nlohmann::json::object());
        helper->clearCommands();
        published.clear();
        // The helper keeps its scripted results from one case to the next, so both branches set
        // them afresh; otherwise the ENABLE failure of the second case would carry over.
        if (c.statusReply) {
            helper->succeed("STATUS");
            helper->reply("STATUS", *c.statusReply);
        } else {
            helper->fail("STATUS", kNotRunning);
        }
        if (c.enableFails) {
            helper->fail("ENABLE", kNotRunning);
        } else {
            helper->succeed("ENABLE");
        }
        makeStore();
        const RecordingLogSink logged;
        run(store().resumeIfNeeded());
        EXPECT_EQ(logged.text(), c.log);
        EXPECT_EQ(helper->commands(), c.commands);
        EXPECT_FALSE(store().lastError());
        EXPECT_EQ(published, std::vector<SessionSnapshot>{SessionSnapshot{}});
    }
}

} // namespace
} // namespace qvn
