/*
 * Exercises the launchctl command as a separate process, from loading a job definition to booting
 * it out. The fixture writes a shell script and a plist for it, and the script appends its pid and
 * home to a runs file each time it starts. Tests load the job with bootstrap, poll the runs file
 * or the printed pid until it is up, then check exit statuses, output text and the files left
 * behind. The job starts independently of the command that loads it, hence the polling with a
 * ten-second limit.
 */
#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlantedFile.hpp"
#include "support/PlatformFixture.hpp"
#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <fstream>
#include <system_error>
#include <sstream>
#include <thread>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Empty when the file is not there (yet).
std::string readText(const fs::path& path) {
    try {
        return readWholeFile(path);
    } catch (const std::system_error&) {
        return {};
    }
}

// A missing file gives no lines, so a poll can count from zero before the job's first run.
std::vector<std::string> linesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream stream(readText(path));
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Every test loads jobs under a label of its own and boots it out at the
// end, which also ends the supervisor.
class LaunchctlStandIn : public testing::PlatformFixture {
protected:
    const std::string label = "test.launchctl." + testing::uniqueSuffix();
    const std::string domain = "gui/" + std::to_string(::getuid());
    const std::string service = domain + "/" + label;

    // Boot-out runs while the fixture is still set up. Its result is ignored, since a test may
    // have booted the job out already.
    void TearDown() override {
        launchctl({"bootout", service});
        PlatformFixture::TearDown();
    }

    // Beside the root, not in it, so the job's files lie outside the tree that a test may partly
    // delete.
    fs::path base() const { return root().parent_path(); }
    fs::path runs() const { return base() / "runs"; }

    // A job running `body` under /bin/sh, its standard error in `errorLog`.
    fs::path writeJob(const std::string& body, bool keepAlive, const fs::path& errorLog = "/dev/null") const {
        // The run line is written before the body, so even a job that exits at once leaves a
        // trace. With the body "exec sleep 30" the shell is replaced in place, and $$ stays the
        // pid of the running job.
        const fs::path program = base() / "job.sh";
        std::ofstream(program) << "#!/bin/sh\necho \"$$ $HOME\" >> " << runs().string() << "\n" << body << "\n";
        fs::permissions(program, fs::perms(0755));
        const fs::path definition = base() / (label + ".plist");
        // RunAtLoad asks for a start on bootstrap without a further command, and the one-second
        // ThrottleInterval keeps restarts quick enough to poll for.
        std::ofstream(definition) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  << "<key>Label</key><string>" << label << "</string>"
                                  << "<key>ProgramArguments</key><array><string>" << program.string()
                                  << "</string></array>"
                                  << "<key>RunAtLoad</key><true/>"
                                  << "<key>KeepAlive</key>" << (keepAlive ? "<true/>" : "<false/>")
                                  << "<key>ThrottleInterval</key><integer>1</integer>"
                                  << "<key>StandardErrorPath</key><string>" << errorLog.string() << "</string>"
                                  << "</dict></plist>";
        return definition;
    }

    static CommandResult launchctl(const std::vector<std::string>& arguments) {
        return ProcessCommandRunner().run("/bin/launchctl", arguments);
    }

    // The marker is seven characters long, a tab and then "pid = ", so the number starts 7 behind
    // the match and stoi stops at the first non-digit. A failed print, or one without the marker,
    // gives no pid.
    std::optional<pid_t> runningPid() const {
        const auto printed = launchctl({"print", service});
        const auto at = printed.output.find("\tpid = ");
        if (printed.status != 0 || at == std::string::npos) return std::nullopt;
        return std::stoi(printed.output.substr(at + 7));
    }
};

TEST_F(LaunchctlStandIn, RunsAJobWithTheCallersHomeUntilBootout) {
    const auto definition = writeJob("exec sleep 30", false);
    // The supervisor holds none of the caller's pipes: bootstrap returns
    // although the job keeps running.
    const auto loaded = BoundedProcess::run("/bin/launchctl", {"bootstrap", domain, definition.string()}, 10.0);
    EXPECT_EQ(loaded.status, 0);

    ASSERT_TRUE(testing::waitUntil([&] { return linesOf(runs()).size() == 1; }, seconds(10)));
    const auto job = runningPid();
    ASSERT_TRUE(job);
    EXPECT_EQ(linesOf(runs()).front(), std::to_string(*job) + " " + home().string());
    EXPECT_NE(launchctl({"print", service}).output.find("\tstate = running\n"), std::string::npos);

    EXPECT_EQ(launchctl({"bootout", service}), (CommandResult{0, ""}));
    EXPECT_TRUE(testing::waitUntilGone(*job, seconds(10)));
    // A second boot-out finds nothing loaded and reports 3, while print reports 113 for the same
    // state.
    EXPECT_EQ(launchctl({"bootout", service}), (CommandResult{3, "Boot-out failed: 3: No such process"}));
    EXPECT_EQ(launchctl({"print", service}).status, 113);
}

// A refresh of the stand-ins replaces the program under a running
// supervisor; boot-out still finds and ends it.
TEST_F(LaunchctlStandIn, BootoutEndsASupervisorWhoseProgramWasReplaced) {
    const auto definition = writeJob("exec sleep 30", false);
    ASSERT_EQ(launchctl({"bootstrap", domain, definition.string()}).status, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return runningPid().has_value(); }, seconds(10)));
    const pid_t job = *runningPid();
    const fs::path program = root() / "bin" / "launchctl";
    const fs::path copy = base() / "launchctl.new";
    // Copying aside and renaming gives the path a new inode, while the running supervisor keeps
    // executing the old one; writing into the program in place could fail as busy.
    fs::copy_file(program, copy);
    fs::rename(copy, program);

    EXPECT_EQ(launchctl({"bootout", service}), (CommandResult{0, ""}));
    EXPECT_TRUE(testing::waitUntilGone(job, seconds(10)));
}

TEST_F(LaunchctlStandIn, ASupervisorWhoseRootIsGoneStopsItsJob) {
    // KeepAlive is on, so the supervisor would otherwise have reason to start the job again. The
    // deleted var folder must not be created anew either.
    const auto definition = writeJob("exec sleep 30", true);
    ASSERT_EQ(launchctl({"bootstrap", domain, definition.string()}).status, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return runningPid().has_value(); }, seconds(10)));
    const pid_t job = *runningPid();
    fs::remove_all(root() / "var");
    EXPECT_TRUE(testing::waitUntilGone(job, seconds(10)));
    EXPECT_FALSE(fs::exists(root() / "var"));
}

TEST_F(LaunchctlStandIn, KeepsAJobAliveThatExits) {
    const auto definition = writeJob("exit 0", true);
    ASSERT_EQ(launchctl({"bootstrap", domain, definition.string()}).status, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return linesOf(runs()).size() >= 2; }, seconds(10)));
    ASSERT_EQ(launchctl({"bootout", service}).status, 0);
    const auto afterBootout = linesOf(runs()).size();
    // Two seconds is twice the throttle interval, long enough for a surviving supervisor to start
    // the job once more and add a line.
    std::this_thread::sleep_for(seconds(2));
    EXPECT_EQ(linesOf(runs()).size(), afterBootout);
}

TEST_F(LaunchctlStandIn, RefusesADisabledOrAlreadyLoadedLabel) {
    const auto definition = writeJob("exec sleep 30", false);
    ASSERT_EQ(launchctl({"disable", service}).status, 0);
    const auto refused = launchctl({"bootstrap", domain, definition.string()});
    EXPECT_EQ(refused.status, 5);
    EXPECT_NE(refused.output.find("disabled"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(runs()));

    ASSERT_EQ(launchctl({"enable", service}).status, 0);
    ASSERT_EQ(launchctl({"bootstrap", domain, definition.string()}).status, 0);
    // The label is still loaded from the line before, so a repeat gets the same status as a
    // disabled label, and the single run line shows that no second job started.
    EXPECT_EQ(launchctl({"bootstrap", domain, definition.string()}).status, 5);
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(runs()); }, seconds(10)));
    EXPECT_EQ(linesOf(runs()).size(), 1U);
}

TEST_F(LaunchctlStandIn, RefusesAnotherAccountsDomainAndBrokenDefinitions) {
    const auto definition = writeJob("exit 0", false);
    const std::string otherDomain = "gui/" + std::to_string(::getuid() + 1);
    EXPECT_EQ(launchctl({"bootstrap", otherDomain, definition.string()}).status, 125);
    EXPECT_EQ(launchctl({"bootout", otherDomain + "/" + label}).status, 125);

    // Well-formed XML with a label but no program to run; it fails with the same status as a
    // missing definition.
    const fs::path broken = base() / "broken.plist";
    std::ofstream(broken) << "<plist version=\"1.0\"><dict><key>Label</key><string>x</string></dict></plist>";
    EXPECT_EQ(launchctl({"bootstrap", domain, broken.string()}).status, 5);
    EXPECT_EQ(launchctl({"bootstrap", domain, (base() / "missing.plist").string()}).status, 5);
}

TEST_F(LaunchctlStandIn, WritesTheJobsLogWithoutFollowingALink) {
    const fs::path log = base() / "job.err";
    const auto definition = writeJob("echo complaint >&2", false, log);
    ASSERT_EQ(launchctl({"bootstrap", domain, definition.string()}).status, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return readText(log) == "complaint\n"; }, seconds(10)));
    ASSERT_EQ(launchctl({"bootout", service}).status, 0);

    // The first load proved that the log path works, so a link in its place is the one thing that
    // changes. The runs file still holds the first line, hence the wait for two.
    fs::remove(log);
    const fs::path elsewhere = base() / "elsewhere";
    std::ofstream(elsewhere) << "kept\n";
    fs::create_symlink(elsewhere, log);
    ASSERT_EQ(launchctl({"bootstrap", domain, definition.string()}).status, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return linesOf(runs()).size() == 2; }, seconds(10)));
    EXPECT_EQ(readText(elsewhere), "kept\n");
}

// Log paths sit where any account may write: what another one planted
// there neither blocks the bootstrap nor receives the job's output.
TEST_F(LaunchctlStandIn, RunsTheJobWithOutputDiscardedWhenTheLogIsNotAFileOfThisAccount) {
    const fs::path log = base() / "job.err";
    const auto definition = writeJob("echo complaint >&2", false, log);
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a file of another account");
        fs::remove(log);
        if (fifo) {
            testing::plant(log, testing::Planted::fifo);
        } else {
            // Giving the file away needs the privilege to change owners. Mode 0666 lets any
            // account write to it, so the permission bits are not what keeps the job's output out.
            std::ofstream(log) << "theirs\n";
            ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
            fs::permissions(log, fs::perms(0666));
        }
        // Both passes append to one runs file, so the new run is counted from here.
        const std::size_t runsBefore = linesOf(runs()).size();
        CommandResult bootstrapped;
        // Opening a FIFO can block until its other end is opened, so whether the bootstrap
        // finishes at all is asserted before its status.
        ASSERT_TRUE(testing::finishesWithoutAWriter(
            log, [&] { bootstrapped = launchctl({"bootstrap", domain, definition.string()}); }));
        EXPECT_EQ(bootstrapped.status, 0) << bootstrapped.output;
        EXPECT_NE(bootstrapped.output.find(log.string()), std::string::npos) << bootstrapped.output;
        ASSERT_TRUE(testing::waitUntil([&] { return linesOf(runs()).size() == runsBefore + 1; }, seconds(10)));
        ASSERT_EQ(launchctl({"bootout", service}).status, 0);
        // Reading the FIFO would wait for a writer, so content is compared for the regular file
        // alone.
        if (!fifo) {
            EXPECT_EQ(readText(log), "theirs\n");
        }
        EXPECT_EQ(fs::status(log).type(), fifo ? fs::file_type::fifo : fs::file_type::regular);
    }
}

} // namespace
} // namespace qvn
