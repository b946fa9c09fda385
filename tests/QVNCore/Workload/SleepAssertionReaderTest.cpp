/*
 * Checks IOKitSleepAssertionReader against assertions held by real child processes, and against
 * injected answers where a failure or odd data is needed. AssertionHolder forks a child that takes
 * an assertion, and the test then looks the child up by pid in what the reader returns. When the
 * power manager call fails, the reader turns to the output of pmset, which the tests recognise by
 * its different held-time format. The holder has to stay in scope while the list is read, because
 * its destructor ends the child.
 */
#include "QVNCore/Workload/SleepAssertionReader.hpp"
#include "platform/Posix.hpp"

#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using platform::PropertyList;

// Reads the name the kernel keeps for the process, so the expected owner name does not depend on
// what the test binary is called. If the file cannot be opened, the result is empty.
std::string commandName(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

// A forked child that holds one assertion until it is killed.
class AssertionHolder {
public:
    // The pipe makes the constructor wait for the child's report, so the assertion is already in
    // place, or known to have failed, before the test reads any list.
    AssertionHolder(const char* type, const char* name) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            platform::IOPMAssertionID id = 0;
            const char created = platform::IOPMAssertionCreateWithName(type, 255, name, &id) ==
                                         platform::kIOReturnSuccess ? 1 : 0;
            (void)!::write(ready[1], &created, 1);
            // The child must never leave the constructor, or it would carry on running the tests
            // as a second copy of this process.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char created = 0;
        // A child that dies before writing closes its end of the pipe, so read returns 0 and held_
        // stays false. A failed fork ends the same way, since the parent has closed its own write
        // end.
        held_ = ::read(ready[0], &created, 1) == 1 && created == 1;
        ::close(ready[0]);
    }
    ~AssertionHolder() { end(); }
    // A copy would own the same pid, and both destructors would try to kill and wait for it.
    AssertionHolder(const AssertionHolder&) = delete;
    AssertionHolder& operator=(const AssertionHolder&) = delete;

    pid_t pid() const { return pid_; }
    bool held() const { return held_; }
    void end() {
        // Covers a failed fork as well as a second call. Without it, kill with pid -1 would signal
        // every process this user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        // Reaps the child after the kill, so no zombie is left under its pid.
        platform::waitForExit(pid_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// Returns a copy of the first match, so the result outlives a temporary list passed in.
std::optional<SleepAssertion> findFor(const std::vector<SleepAssertion>& assertions, pid_t pid) {
    const auto found =
        std::find_if(assertions.begin(), assertions.end(), [&](const auto& record) { return record.pid == pid; });
    if (found == assertions.end()) return std::nullopt;
    return *found;
}

using SleepAssertionReaderTest = testing::PlatformFixture;

TEST_F(SleepAssertionReaderTest, ListsALiveOwnersAssertionAndForgetsItOnceTheOwnerIsGone) {
    AssertionHolder holder("PreventUserIdleSystemSleep", "rendering");
    ASSERT_TRUE(holder.held());
    // Created successfully but of a kind that does not block sleep, so its absence below is due to
    // filtering and not to a failed call.
    AssertionHolder ignored("PreventDiskIdle", "disk");
    ASSERT_TRUE(ignored.held());

    const auto listed = IOKitSleepAssertionReader().assertions();
    const auto record = findFor(listed, holder.pid());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, commandName(holder.pid()));
    EXPECT_EQ(record->kind, "PreventUserIdleSystemSleep");
    EXPECT_EQ(record->reason, "rendering");
    // A second may pass between the child's call and the reading, so either value is right.
    EXPECT_TRUE(record->held == "0:00:00" || record->held == "0:00:01") << record->held;
    EXPECT_FALSE(findFor(listed, ignored.pid()));

    holder.end();
    EXPECT_FALSE(findFor(IOKitSleepAssertionReader().assertions(), holder.pid()));
}

// The injected function reports an error and fills in nothing, so the record can only come from
// pmset. The held time confirms it: pmset pads hours to 00:00:00, where the dictionary route gives
// 0:00:00.
TEST_F(SleepAssertionReaderTest, FallsBackToPmsetWhenThePowerManagerFails) {
    AssertionHolder holder("PreventSystemSleep", "backing up \"home\"");
    ASSERT_TRUE(holder.held());
    const IOKitSleepAssertionReader failing([](platform::PropertyListPairs*) { return platform::kIOReturnError; });

    const auto record = findFor(failing.assertions(), holder.pid());
    ASSERT_TRUE(record);
    // pmset prints the name inside quotes as it is, so the reason ends at
    // its first quote.
    EXPECT_EQ(record->name, commandName(holder.pid()));
    EXPECT_EQ(record->kind, "PreventSystemSleep");
    EXPECT_EQ(record->reason, "backing up ");
    EXPECT_TRUE(record->held == "00:00:00" || record->held == "00:00:01") << record->held;
}

// The holder keeps a real assertion in place, so an empty list follows from the missing program
// and not from there being nothing to list.
TEST_F(SleepAssertionReaderTest, APmsetThatCannotStartGivesNothing) {
    AssertionHolder holder("PreventSystemSleep", "kept");
    ASSERT_TRUE(holder.held());
    std::filesystem::remove(root() / "usr/bin/pmset");
    EXPECT_TRUE(IOKitSleepAssertionReader::pmsetAssertions().empty());
}

// Integer and text keys are usable as pids, while a real number or a flag as key loses its entry,
// even 503.0. This is stricter than AssertPID inside an assertion, where a whole real number is
// accepted.
TEST_F(SleepAssertionReaderTest, KeysTurnIntoTextAndOthersAreDropped) {
    const auto blocker = [](const char* reason) {
        return PropertyList{PropertyList::Array{PropertyList{PropertyList::Dictionary{
            {"AssertType", PropertyList{std::string("PreventSystemSleep")}},
            {"AssertName", PropertyList{std::string(reason)}}}}}};
    };
    const IOKitSleepAssertionReader reader([&](platform::PropertyListPairs* pairs) {
        *pairs = {{PropertyList{std::int64_t{501}}, blocker("number")},
                  {PropertyList{std::string("502")}, blocker("text")},
                  {PropertyList{503.0}, blocker("real")},
                  {PropertyList{true}, blocker("flag")}};
        return platform::kIOReturnSuccess;
    });
    const auto listed = reader.assertions();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id(), "501:PreventSystemSleep");
    EXPECT_EQ(listed[0].reason, "number");
    EXPECT_EQ(listed[1].id(), "502:PreventSystemSleep");
}

} // namespace
} // namespace qvn
