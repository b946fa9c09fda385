// Where the helper to install comes from, and the helper and power reads.

#include "AppStateFixture.hpp"

#include "QVNCore/Support/Log.hpp"

#include <fstream>
#include <thread>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedHelper;

// A power reader with a blocking form, which says where it was read.
class CallingThreadPower final : public PowerReading {
public:
    Task<PowerSnapshot> snapshot() override {
        ++asynchronousReads;
        co_return PowerSnapshot{};
    }
    // Returning a value tells the caller that the power could be read right here. The thread's id
    // is kept so the test can tell a worker from its own thread.
    std::optional<PowerSnapshot> readOnCallingThread() override {
        readOn = std::this_thread::get_id();
        return PowerSnapshot{false, 40};
    }
    int asynchronousReads = 0;
    std::optional<std::thread::id> readOn;
};

class AppStateHelper : public testing::AppStateFixture {
protected:
    // Parent folders are made as needed, and the permissions are a parameter because the helper
    // lookup depends on the executable bit.
    fs::path writeProgram(const fs::path& path, fs::perms permissions = fs::perms(0755)) const {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, permissions);
        return path;
    }
};

TEST_F(AppStateHelper, TheSourceIsTheVariablesExecutableElseTheBundlesCopy) {
    const fs::path bundle = home() / "Quorvane.app";
    const fs::path helpers = writeProgram(bundle / "Contents/Helpers/qvn-helper");
    const fs::path chosen = writeProgram(home() / "chosen-helper");
    const fs::path plain = writeProgram(home() / "plain-file", fs::perms(0644));
    // Set before the first makeSession(), since the bundle is copied into the environment when the
    // session is built.
    mainBundle.emplace(bundle);
    struct Case {
        const char* label;
        std::optional<std::string> variable;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases{
        {"an executable named by the variable wins", chosen.string(), chosen},
        {"a missing file is ignored", (home() / "missing").string(), helpers},
        {"a file that is not executable is ignored", plain.string(), helpers},
        {"a folder is ignored", home().string(), helpers},
        {"an empty variable is ignored", "", helpers},
        {"without the variable the bundle's copy", std::nullopt, helpers},
    };
    for (const Case& entry : cases) {
        // Cleared for each case, so the last one, which sets no variable, does not inherit the
        // empty value of the one before.
        variables.clear();
        if (entry.variable) variables["QVN_HELPER_SOURCE"] = *entry.variable;
        EXPECT_EQ(makeSession().helperSource(), entry.expected) << entry.label;
    }

    variables.clear();
    fs::remove(helpers);
    // With no variable set and the copy in Contents/Helpers removed, no source is left. A copy at
    // the top of the bundle then serves as the next choice.
    EXPECT_FALSE(makeSession().helperSource());
    const fs::path atTop = writeProgram(bundle / "qvn-helper");
    EXPECT_EQ(makeSession().helperSource(), atTop);
    mainBundle.reset();
    // The program at the bundle's top still exists on disk, but without a main bundle it is not
    // looked for.
    EXPECT_FALSE(makeSession().helperSource());
}

TEST_F(AppStateHelper, InstallLinesCarryTheirPrefix) {
    // The sink has to exist before the line is logged in order to record it.
    const RecordingLogSink log;
    helperInstallLog("files ok=true Helper files installed.");
    EXPECT_EQ(log.text(), "[QVN] helper install: files ok=true Helper files installed.\n");
}

TEST_F(AppStateHelper, AStatusReadKnowsBothFlagsOrNeither) {
    // Set before the session is made, because the time-out is copied into its environment; an
    // unanswered command then costs half a second.
    helperTimeoutSeconds = 0.5;
    struct Case {
        const char* label;
        std::optional<std::map<std::string, std::string>> replies;  // nothing: no helper at all
        std::optional<bool> sleepDisabled;
        std::optional<bool> lowPower;
        std::optional<std::string> error;
    };
    // Good and failed reads take turns on purpose. The second case follows one that left both
    // flags known, so a flag kept from the earlier read would show up as a value where none is
    // expected.
    const std::vector<Case> cases{
        {"both answered", std::map<std::string, std::string>{{"STATUS", "1"}, {"LOWPOWER_STATUS", "0"}}, true, false,
         std::nullopt},
        {"Low Power times out", std::map<std::string, std::string>{{"STATUS", "1"}}, std::nullopt, std::nullopt,
         "Quorvane helper timed out."},
        {"an answer that is no flag", std::map<std::string, std::string>{{"STATUS", "maybe"}}, std::nullopt,
         std::nullopt, "Unexpected helper response: maybe"},
        {"both answered again", std::map<std::string, std::string>{{"STATUS", "0"}, {"LOWPOWER_STATUS", "1"}}, false,
         true, std::nullopt},
        {"no helper", std::nullopt, std::nullopt, std::nullopt,
         "Quorvane helper is not running. Open the app to install or repair it."},
    };
    // One session serves all the cases, which is what carries the state of one read into the next.
    makeSession();
    for (const Case& entry : cases) {
        // The scripted helper ends with each pass, so the socket path is free for the next one,
        // and unserved in the last case.
        std::optional<ScriptedHelper> scripted;
        if (entry.replies) scripted.emplace(socketPath(), *entry.replies);
        finish(session().refreshHelperStatus());
        EXPECT_EQ(session().helperSleepDisabled().value(), entry.sleepDisabled) << entry.label;
        EXPECT_EQ(session().lowPowerMode().value(), entry.lowPower) << entry.label;
        EXPECT_EQ(session().helperError().value(), entry.error) << entry.label;
        EXPECT_EQ(session().helperReady(), !entry.error) << entry.label;
    }
}

TEST_F(AppStateHelper, AStatusReadWhileAnotherRunsSendsNothing) {
    helperTimeoutSeconds = 0.5;
    // With no replies scripted, the first read stays open until its time-out, which leaves room
    // for the second call.
    const ScriptedHelper silent(socketPath(), {});
    makeSession();
    const auto first = spawn(executor, session().refreshHelperStatus());
    // Gets the first read under way before the subscription, so that a notice counted during the
    // second call could come just from that call.
    executor.runUntilIdle();
    int errorNotices = 0;
    const auto errors = session().helperError().subscribe([&](const auto&) { ++errorNotices; });

    finish(session().refreshHelperStatus());
    EXPECT_EQ(errorNotices, 0);
    ASSERT_TRUE(executor.runUntil([&] { return first.isDone(); }));
    // One command in all: the second call sent none, and the first stopped at its time-out without
    // going on to the Low Power flag.
    EXPECT_EQ(silent.requests(), std::vector<std::string>{"STATUS"});
    EXPECT_FALSE(session().refreshingHelper());
}

// A helper that stalls shows as unhealthy once the first exchange of the read
// times out: the ENABLE that settles a DISABLE it never answered ends the
// read, without a flag read that would time out as well.
TEST_F(AppStateHelper, AStalledHelperIsReportedAtTheReadsFirstTimeOut) {
    helperTimeoutSeconds = 0.5;
    makeSession();
    {
        // The block ends this helper and frees its socket for the stalled one. Its good answers
        // leave the session healthy, so the later error is a real change.
        const ScriptedHelper answering(socketPath(), {{"STATUS", "0"}, {"LOWPOWER_STATUS", "0"}});
        finish(session().refreshHelperStatus());
        ASSERT_TRUE(session().helperReady());
    }
    const ScriptedHelper stalled(socketPath(), {});
    // The start sends DISABLE, gets no answer and leaves the session inactive. That unsettled
    // command is what the next read deals with first.
    finish(session().start(600));
    ASSERT_FALSE(session().snapshot().value().isActive());
    // Subscribed after the failed start, so the single notice expected below belongs to the read.
    int errorNotices = 0;
    const auto errors = session().helperError().subscribe([&](const auto&) { ++errorNotices; });

    finish(session().refreshHelperStatusAndPower());
    EXPECT_EQ(stalled.requests(), (std::vector<std::string>{"DISABLE", "ENABLE"}));
    EXPECT_EQ(session().helperError().value(), "Quorvane helper timed out.");
    EXPECT_EQ(errorNotices, 1);
    // The flag was known from the answering helper and is dropped with the error, not kept as a
    // stale value.
    EXPECT_EQ(session().helperSleepDisabled().value(), std::nullopt);
    EXPECT_FALSE(session().helperReady());
    EXPECT_EQ(fakePower->reads, 1) << "the power is read all the same";
    EXPECT_FALSE(session().refreshingHelper());
}

// The health reads take the helper's flags and the power in one worker job
// where the reader can read there, and ask the reader afterwards where not.
TEST_F(AppStateHelper, TheFlagsAndThePowerAreReadTogetherWhereTheReaderAllows) {
    // The replies end in a line break, and the flags must still be read as "1" and "0".
    const ScriptedHelper helper(socketPath(), {{"STATUS", "1\n"}, {"LOWPOWER_STATUS", "0\n"}});
    const auto blocking = std::make_shared<CallingThreadPower>();
    power = blocking;
    makeSession();
    finish(session().refreshHelperStatusAndPower());
    EXPECT_EQ(helper.requests(), (std::vector<std::string>{"STATUS", "LOWPOWER_STATUS"}));
    EXPECT_EQ(session().helperSleepDisabled().value(), true);
    EXPECT_EQ(session().lowPowerMode().value(), false);
    EXPECT_EQ(session().powerSnapshot().value(), (PowerSnapshot{false, 40}));
    EXPECT_EQ(blocking->asynchronousReads, 0);
    // The read happened on another thread than the test's, which is where the helper's flags are
    // fetched as well.
    EXPECT_NE(blocking->readOn, std::this_thread::get_id());

    power = fakePower;
    fakePower->current = {false, 12};
    // The power reader is copied in when the environment is built, so the change to the other
    // reader needs a new session.
    makeSession();
    finish(session().refreshHelperStatusAndPower());
    EXPECT_EQ(fakePower->reads, 1);
    EXPECT_EQ(session().powerSnapshot().value(), (PowerSnapshot{false, 12}));
    EXPECT_EQ(session().helperSleepDisabled().value(), true);
}

TEST_F(AppStateHelper, AnIdenticalPowerReadingPublishesNothing) {
    makeSession();
    int notices = 0;
    // The first reading differs from the initial value and gives one notice; the second is equal
    // and gives none.
    const auto powerNotices = session().powerSnapshot().subscribe([&](const auto&) { ++notices; });
    fakePower->current = {false, 40};
    finish(session().refreshPower());
    finish(session().refreshPower());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(session().powerSnapshot().value(), (PowerSnapshot{false, 40}));
    // Losing the level is a change too: 40 becomes no value, and the count goes from 1 to 2.
    fakePower->current = {false, std::nullopt};
    finish(session().refreshPower());
    EXPECT_EQ(notices, 2);
}

} // namespace
} // namespace qvn
