// The disk and sleep-blocker commands over the socket: the cleanup
// catalogue in the test's home, the purge and osascript stand-ins of its
// platform root (the purge stand-in only records), and power assertions held
// by caffeinate stand-ins the test starts, or by the test itself.

#include "ControlFixture.hpp"

#include "QVNCore/Workload/SleepAssertionReader.hpp"
#include "platform/PowerAssertions.hpp"
#include "support/ChildGroup.hpp"
#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The kind that caffeinate holds when run with -i. Stop requests have to repeat it exactly, case
// included.
constexpr const char* kIdleSleep = "PreventUserIdleSystemSleep";

class BlockersAndDiskCommandsTest : public testing::ControlFixture {
protected:
    // Writes real bytes below the test's home, because the scan reports measured sizes. The
    // temporary stream closes at the end of its statement, so the file is complete before the next
    // command runs.
    void plant(const fs::path& relativePath, std::size_t bytes) const {
        fs::create_directories((home() / relativePath).parent_path());
        std::ofstream(home() / relativePath) << std::string(bytes, 'x');
    }

    // The root's caffeinate holding an idle-sleep assertion, once the
    // registry lists it.
    testing::ChildGroup& caffeinate() {
        holders_.push_back(std::make_unique<testing::ChildGroup>(
            std::vector<std::string>{(root() / "usr/bin/caffeinate").string(), "-i"}));
        const pid_t pid = holders_.back()->pid();
        // The child needs a moment to start and take its assertion, so the list is polled until
        // its pid shows up. This is EXPECT because ASSERT returns without a value, which a
        // function returning a reference cannot do.
        EXPECT_TRUE(testing::waitUntil([&] { return !entriesOf(result("blockers.list"), pid).empty(); })) << pid;
        return *holders_.back();
    }

    // Gives an array because a process can hold several assertions; it is empty when the pid holds
    // none.
    static json entriesOf(const json& blockers, std::int64_t pid) {
        json found = json::array();
        for (const json& blocker : blockers) {
            if (blocker["pid"] == pid) found.push_back(blocker);
        }
        return found;
    }

    // Gives JSON null when no item has the id, which callers test with is_null().
    static json itemNamed(const json& items, const std::string& id) {
        for (const json& item : items) {
            if (item["id"] == id) return item;
        }
        return nullptr;
    }

private:
    // Held by pointer so that references handed out by caffeinate() stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<testing::ChildGroup>> holders_;
};

TEST_F(BlockersAndDiskCommandsTest, DestructiveCommandsWithoutConfirmationDoNothing) {
    plant(".cache/pip/wheel", 4096);
    // The prompt would be approved, so a missing var/purge.json later means that the purge was
    // never tried, not that it was declined.
    writeRootFile("var/osascript.json", R"({"approve": true})");
    const pid_t holder = caffeinate().pid();
    const std::vector<std::pair<std::string, json>> commands = {
        {"disk.delete", {{"id", "pip"}}},
        {"disk.purge", json::object()},
        {"blockers.stop", {{"pid", holder}, {"kind", kIdleSleep}}},
    };
    for (const auto& [command, base] : commands) {
        // The null entry stands for leaving the key out. Neither 0 nor the string "true" counts as
        // consent.
        for (const json& confirm : {json(), json(false), json(0), json("true")}) {
            json args = base;
            if (!confirm.is_null()) args["confirm"] = confirm;
            EXPECT_EQ(error(command, args), (json{{"code", "confirmation"}, {"message", command + " needs confirm=true."}}))
                << args.dump();
        }
    }
    // An empty id is an error of its own, so getting the confirmation code proves which check runs
    // first.
    EXPECT_EQ(error("disk.delete", {{"confirm", false}, {"id", ""}})["code"], "confirmation") << "checked first";
    EXPECT_TRUE(fs::exists(home() / ".cache/pip/wheel"));
    EXPECT_FALSE(readRootFile("var/purge.json"));
    EXPECT_FALSE(testing::isGone(holder));
}

TEST_F(BlockersAndDiskCommandsTest, DeleteFreesACleanableCacheAndRefusesTheRest) {
    // 3 MiB is 3072 KB. Disk usage may add blocks for the folders, so the KB figure is only
    // bounded from below, while a small excess such as 3080 KB still rounds to "3.0 MB".
    plant(".cache/pip/wheel", 3 * 1024 * 1024);
    plant(".ollama/models", 4096);
    const json scanned = result("disk.scan");
    ASSERT_EQ(scanned.size(), 2U) << scanned.dump();
    EXPECT_EQ(scanned[0]["id"], "pip") << "largest first";
    const json pip = scanned[0];
    EXPECT_EQ(pip["path"], (home() / ".cache/pip").string());
    EXPECT_EQ(pip["cleanable"], true);
    EXPECT_GE(pip["kb"].get<std::int64_t>(), 3072);
    EXPECT_EQ(pip["size"], "3.0 MB");
    EXPECT_EQ(itemNamed(scanned, "ollama")["cleanable"], false);

    // The reply carries the freed size and the remaining items, so a client need not scan again.
    const json deleted = result("disk.delete", {{"id", "pip"}, {"confirm", true}});
    EXPECT_EQ(deleted["freed_kb"], pip["kb"]) << "as du measured it";
    EXPECT_TRUE(itemNamed(deleted["items"], "pip").is_null()) << deleted.dump();
    EXPECT_FALSE(itemNamed(deleted["items"], "ollama").is_null());
    EXPECT_FALSE(fs::exists(home() / ".cache/pip"));

    struct Case {
        json id;
        json error;
    };
    // An id that is unknown and one that is listed but not cleanable get the same answer. brew
    // passes that check but was never planted, so its deletion fails with the system's own text.
    // An id of only spaces counts as empty.
    const std::vector<Case> cases = {
        {"ollama", {{"code", "delete_failed"}, {"message", "Not a cleanable cache."}}},
        {"nothing-like-it", {{"code", "delete_failed"}, {"message", "Not a cleanable cache."}}},
        {"brew", {{"code", "delete_failed"}, {"message", "No such file or directory"}}},
        {" ", {{"code", "bad_request"}, {"message", "id must be a non-empty string."}}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(error("disk.delete", {{"id", each.id}, {"confirm", true}}), each.error) << each.id;
    }
    EXPECT_TRUE(fs::exists(home() / ".ollama/models"));
}

TEST_F(BlockersAndDiskCommandsTest, PurgeAnswersHowTheAdministratorPromptWent) {
    writeRootFile("var/osascript.json", R"({"approve": true})");
    EXPECT_EQ(result("disk.purge", {{"confirm", true}}),
              (json{{"ok", true}, {"message", "Disk buffer cache purged; app memory is untouched."}}));
    EXPECT_TRUE(readRootFile("var/purge.json")) << "the stand-in only records";

    writeRootFile("var/osascript.json", R"({"approve": false})");
    // The number 1 is accepted as confirmation, so this request gets as far as the prompt and
    // fails there. Only the start of the message is compared, since more text may follow.
    const json failure = error("disk.purge", {{"confirm", 1}});
    EXPECT_EQ(failure["code"], "purge_failed");
    EXPECT_TRUE(failure["message"].get<std::string>().starts_with("execution error: User canceled. (-128)"))
        << failure.dump();
}

TEST_F(BlockersAndDiskCommandsTest, StopEndsCaffeinateOnlyForItsExactPidAndKind) {
    testing::ChildGroup& holder = caffeinate();
    const pid_t pid = holder.pid();
    const json listed = entriesOf(result("blockers.list"), pid);
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0]["kind"], kIdleSleep);
    EXPECT_EQ(listed[0]["action"], "stop");
    // Fixes the number of fields, so adding or dropping one fails here.
    EXPECT_EQ(listed[0].size(), 6U) << listed.dump();

    // Each request differs from the real holder in one point: the case of the kind, the kind, or
    // the pid. The last pid equals the real one in its low 32 bits: for pid 1234 it is 4294968530,
    // which would become 1234 again if cut to 32 bits.
    const std::vector<json> misses = {
        {{"pid", pid}, {"kind", "preventuseridlesystemsleep"}, {"confirm", true}},
        {{"pid", pid}, {"kind", "PreventUserIdleDisplaySleep"}, {"confirm", true}},
        {{"pid", (std::int64_t{1} << 32) + pid}, {"kind", kIdleSleep}, {"confirm", true}},
    };
    for (const json& args : misses) {
        EXPECT_EQ(error("blockers.stop", args), (json{{"code", "not_found"}, {"message", "That assertion is gone."}}))
            << args.dump();
    }
    // A fractional pid is refused as an argument, before any lookup, and is not rounded to a
    // process that might exist.
    EXPECT_EQ(error("blockers.stop", {{"pid", 1.5}, {"kind", kIdleSleep}, {"confirm", true}})["message"],
              "pid must be an integer.");
    EXPECT_FALSE(testing::isGone(pid)) << "never signalled";

    // Reaped as soon as it ends: a zombie would still count as a holder.
    bool reaped = false;
    // The child belongs to this test, so only the test can reap it, and it must do so while the
    // request is still open. Waiting only once the state is 'Z' keeps waitForExit() from blocking,
    // and the flag prevents a second wait.
    const json reply = askWhileTimePasses("blockers.stop", {{"pid", pid}, {"kind", kIdleSleep}, {"confirm", true}}, [&] {
        if (!reaped && testing::processState(pid) == 'Z') {
            holder.waitForExit();
            reaped = true;
        }
        return reaped;
    });
    ASSERT_EQ(reply.value("ok", false), true) << reply.dump();
    EXPECT_TRUE(reaped);
    EXPECT_EQ(entriesOf(reply["result"]["blockers"], pid), json::array());
}

TEST_F(BlockersAndDiskCommandsTest, AnAssertionHeldByThisProcessIsListedAsSystemAndLeftInPlace) {
    platform::IOPMAssertionID id = 0;
    // Taken by the test process itself, so a stop that signalled the holder would end the test
    // run.
    ASSERT_EQ(platform::IOPMAssertionCreateWithName(kIdleSleep, platform::kIOPMAssertionLevelOn, "test hold", &id),
              platform::kIOReturnSuccess);
    const json listed = entriesOf(result("blockers.list"), ::getpid());
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0]["action"], "system");
    EXPECT_EQ(listed[0]["reason"], "test hold");

    // The stop is answered as a success, yet the entry is still there unchanged: for a "system"
    // entry the command only returns the current list.
    const json stopped = result("blockers.stop", {{"pid", ::getpid()}, {"kind", kIdleSleep}, {"confirm", true}});
    EXPECT_EQ(entriesOf(stopped["blockers"], ::getpid()), listed);
    // Released before the last check, which expects an empty list and so also shows that no other
    // holder was left.
    platform::IOPMAssertionRelease(id);
    EXPECT_EQ(result("blockers.list"), json::array());
}

} // namespace
} // namespace qvn
