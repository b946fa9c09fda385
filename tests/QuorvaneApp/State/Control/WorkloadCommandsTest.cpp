// The rules and workload commands over the socket, on the real sampler and
// rules store, with a real app the test starts: a shell in a temporary
// bundle, under a name of its own, with one child.

#include "ControlFixture.hpp"
#include "support/ControlSocketClient.hpp"

#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/UnicodeText.hpp"
#include "QVNCore/Workload/RulesDocument.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/FakeTaskpolicy.hpp"
#include "support/ProcessWait.hpp"
#include "support/StoredText.hpp"
#include "support/TextFile.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::processState;

// launchFoo has to run first in a test that uses name, bundleId, mainPid or treeStates; before it
// the names are empty and there is no process to ask. app_ is declared after bundle_, so it is
// destroyed first, ahead of the bundle it runs from.
class WorkloadCommandsTest : public testing::ControlFixture {
protected:
    // Foo-<suffix>.app: a shell that waits on a sleeping child.
    void launchFoo() {
        name = "Foo-" + testing::uniqueSuffix();
        bundleId = "com.example." + name;
        bundle_ = std::make_unique<testing::FakeAppBundle>(root(), name, testing::plistText("CFBundleIdentifier", bundleId),
                                                           "", "/bin/sh");
        // The shell starts the sleep in the background and waits, so it stays alive as the parent
        // and the tree has two processes.
        app_ = bundle_->launch({"-c", "sleep 30 & wait"});
        ASSERT_TRUE(testing::waitUntil([&] { return treeStates() == "SS"; }, 10s));
    }
    pid_t mainPid() const { return app_->pid(); }
    // The states of the app and its child, as ps shows them.
    std::string treeStates() const {
        // One letter for each process, the app itself included: S is sleeping, T is stopped. A
        // process that ends between the listing and the question adds no letter, so the length
        // tells how many were still there.
        std::string states;
        for (const pid_t pid : LibprocProcessTree().descendants(mainPid())) {
            if (const auto state = processState(pid)) states += *state;
        }
        return states;
    }

    std::string name;
    std::string bundleId;

private:
    std::unique_ptr<testing::FakeAppBundle> bundle_;
    std::unique_ptr<testing::ChildGroup> app_;
};

TEST_F(WorkloadCommandsTest, FreezeByBundleIdStopsTheTreeAndUnfreezeResumesIt) {
    launchFoo();
    const json snapshot = result("workload.snapshot");
    json listed;
    for (const json& app : snapshot["memory"]["apps"]) {
        if (app["name"] == name) listed = app;
    }
    ASSERT_FALSE(listed.is_null()) << snapshot.dump();
    EXPECT_EQ(listed["bundle_id"], bundleId);
    EXPECT_EQ(snapshot["frozen"], json::array());
    EXPECT_EQ(snapshot["agents"], json::array());
    EXPECT_TRUE(snapshot["timestamp"].is_string());

    const json frozen = result("workload.freeze", {{"bundle_id", bundleId}});
    // Checked without a wait: the whole tree has to be stopped by the time the reply is here.
    // Resuming, further down, is given up to 10 seconds to show.
    EXPECT_EQ(treeStates(), "TT");
    EXPECT_EQ(frozen["frozen"], json::array({name}));
    EXPECT_EQ(frozen["app"], listed) << "the app as the sample had it, before the freeze";
    EXPECT_EQ(result("status")["frozen"], json::array({name}));

    EXPECT_EQ(result("workload.unfreeze", {{"name", name}}), (json{{"frozen", json::array()}}));
    EXPECT_TRUE(testing::waitUntil([&] { return treeStates() == "SS"; }, 10s));
}

TEST_F(WorkloadCommandsTest, TheAppLookupMatchesExactlyOnTheLatestSample) {
    const json notFound{{"code", "not_found"},
                        {"message", "No running app matches name or bundle_id. Call workload.snapshot first."}};
    // Taken on purpose before the launch: freeze looks in the last sample and does not take one of
    // its own, so the new app is not found until the next snapshot.
    result("workload.snapshot");
    launchFoo();
    EXPECT_EQ(error("workload.freeze", {{"name", name}}), notFound) << "the sample predates the launch";
    result("workload.snapshot");

    EXPECT_EQ(error("workload.freeze", {{"name", lowercased(name)}}), notFound);
    // Values of the wrong type match nothing, even a list that holds the right name, and give the
    // same answer as no argument at all.
    EXPECT_EQ(error("workload.freeze", {{"bundle_id", 7}, {"name", json::array({name})}}), notFound);
    EXPECT_EQ(error("workload.freeze"), notFound);
    EXPECT_EQ(treeStates(), "SS");

    // One match is enough: the bundle id is not that of the launched app, and the name still finds
    // it.
    const json frozen = result("workload.freeze", {{"bundle_id", "com.example.other"}, {"name", name}});
    EXPECT_EQ(frozen["app"]["name"], name);
    EXPECT_EQ(treeStates(), "TT");
    // By its name: Unfreeze All would resume every app the sample of the
    // machine shows stopped, those other tests hold stopped included.
    result("workload.unfreeze", {{"name", name}});
    EXPECT_TRUE(testing::waitUntil([&] { return treeStates() == "SS"; }, 10s));
}

TEST_F(WorkloadCommandsTest, KillNeedsConfirmationBeforeAnySampleAndThenEndsTheApp) {
    launchFoo();
    // json() stands for leaving confirm out. The text "true" and the number 0 are refused as well,
    // since the boolean true is asked for.
    for (const json& confirm : {json(), json("true"), json(0)}) {
        json args{{"name", name}};
        if (!confirm.is_null()) args["confirm"] = confirm;
        EXPECT_EQ(error("workload.kill", args), (json{{"code", "confirmation"}, {"message", "kill needs confirm=true."}}));
    }
    EXPECT_EQ(result("status")["memory"], json::object()) << "no sample was taken";

    // No snapshot was asked for, so the kill has to take the sample it finds the app in. Time
    // moves on during the request, as the kill may wait on the executor's clock before it answers.
    const json reply = askWhileTimePasses("workload.kill", {{"name", name}, {"confirm", true}});
    ASSERT_EQ(reply.value("ok", false), true) << reply.dump();
    EXPECT_EQ(reply["result"]["app"]["name"], name);
    EXPECT_TRUE(testing::waitUntilGone(mainPid(), 10s));
}

TEST_F(WorkloadCommandsTest, UnfreezeTakesAnyNameAndRefusesNone) {
    EXPECT_EQ(result("workload.unfreeze", {{"name", "Never-Frozen"}}), (json{{"frozen", json::array()}}));
    // An empty name is a name here and simply matches nothing frozen, unlike an empty bundle_id in
    // rules.set; a missing name or one that is not text is refused.
    EXPECT_EQ(result("workload.unfreeze", {{"name", ""}}), (json{{"frozen", json::array()}}));
    for (const json& args : {json::object(), json{{"name", 3}}}) {
        EXPECT_EQ(error("workload.unfreeze", args), (json{{"code", "bad_request"}, {"message", "unfreeze needs name."}}));
    }
}

TEST_F(WorkloadCommandsTest, RulesSetTakesEveryModeAndDefaultRemoves) {
    struct Case {
        json args;
        json reply; // the result's `result`, or the error
    };
    const auto refused = [](const std::string& message) { return json{{"code", "bad_request"}, {"message", message}}; };
    // The rows run in order against one store. Modes match in any letter case but not with a space
    // in front. Length is checked twice, first as given and then as stored in the file: 1024
    // control characters pass the first bound and fail the second, at up to 6 bytes each, 6144 in
    // all. A default for an id of exactly 1024 bytes is accepted and adds no rule.
    const std::vector<Case> cases = {
        {{{"bundle_id", "com.example.a"}, {"mode", "default"}}, "default"},
        {{{"bundle_id", "com.example.a"}, {"mode", "Boost"}}, "ok:boost"},
        {{{"bundle_id", "com.example.b"}, {"name", "Bee"}, {"mode", "ECO"}}, "ok:eco"},
        {{{"bundle_id", "com.example.a"}, {"mode", "turbo"}}, refused("mode must be eco, full or auto.")},
        {{{"bundle_id", "com.example.a"}, {"mode", " eco"}}, refused("mode must be eco, full or auto.")},
        {{{"bundle_id", "com.example.a"}, {"mode", "\t"}}, refused("mode must be a non-empty string.")},
        {{{"bundle_id", " "}, {"mode", "eco"}}, refused("bundle_id must be a non-empty string.")},
        {{{"mode", "eco"}}, refused("bundle_id must be a non-empty string.")},
        {{{"bundle_id", std::string(1024, 'b')}, {"mode", "default"}}, "default"},
        {{{"bundle_id", std::string(1025, 'b')}, {"mode", "eco"}}, refused("bundle_id must be at most 1024 bytes.")},
        {{{"bundle_id", "com.example.c"}, {"name", std::string(1025, 'n')}, {"mode", "eco"}},
         refused("name must be at most 1024 bytes.")},
        {{{"bundle_id", std::string(1024, '\x01')}, {"mode", "eco"}},
         refused("bundle_id must be at most 1024 bytes as stored, where a quote or backslash takes 2 and a control "
                 "character up to 6.")},
        {{{"bundle_id", "com.example.c"}, {"name", testing::textStoredIn(1025)}, {"mode", "eco"}},
         refused("name must be at most 1024 bytes as stored, where a quote or backslash takes 2 and a control "
                 "character up to 6.")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.args.dump());
        const json reply = ask("rules.set", test.args);
        EXPECT_EQ(reply.contains("error") ? reply["error"] : reply["result"]["result"], test.reply);
    }
    const json rules = result("rules.list");
    // Left by the table are a, now boost, and b, now eco: the refused rows changed neither, and
    // the two defaults removed nothing.
    ASSERT_EQ(rules.size(), 2U) << rules.dump();
    EXPECT_EQ(rules[0]["bundle_id"], "com.example.a");
    EXPECT_EQ(rules[0]["name"], "com.example.a") << "without a name the bundle id names the rule";
    EXPECT_EQ(rules[0]["mode"], "boost");
    EXPECT_EQ(rules[1]["name"], "Bee");
    EXPECT_EQ(result("status")["rules"], rules);

    const json removed = result("rules.set", {{"bundle_id", "com.example.a"}, {"mode", "default"}});
    EXPECT_EQ(removed["result"], "default");
    EXPECT_EQ(removed["rules"], json::array({rules[1]}));
    EXPECT_EQ(result("rules.remove", {{"bundle_id", "com.example.b"}}),
              (json{{"removed", true}, {"rules", json::array()}, {"warning", nullptr}}));
    // removed is true for a rule that was already gone; it turns false when the file could not be
    // saved.
    EXPECT_EQ(result("rules.remove", {{"bundle_id", "com.example.b"}})["removed"], true) << "nothing to remove";
}

// The app starts with 999 rules in its file.
class NearlyFullRulesTest : public WorkloadCommandsTest {
protected:
    // gtest runs the constructor before SetUp, so the file is in place before SetUp starts
    // anything that reads it.
    NearlyFullRulesTest() {
        json rules = json::object();
        for (int at = 0; at < 999; ++at) {
            rules["com.example." + std::to_string(at)] = {{"mode", "eco"}, {"name", "App"}, {"addedAt", at}};
        }
        testing::writeTextFile(configDir() / "core-rules.json", json{{"version", 1}, {"rules", rules}}.dump());
    }
};

// Every rules list carries every rule: past a thousand, a new one is
// refused, while those there still change.
TEST_F(NearlyFullRulesTest, NoNewRulePastTheThousandth) {
    // 999 and one more make 1000, which is still allowed. The next new id is refused, while
    // com.example.7 is already among them and only changes its mode, so the count stays at 1000.
    EXPECT_EQ(result("rules.set", {{"bundle_id", "com.example.last"}, {"mode", "eco"}})["result"], "ok:eco");
    EXPECT_EQ(error("rules.set", {{"bundle_id", "com.example.new"}, {"mode", "eco"}}),
              (json{{"code", "bad_request"}, {"message", "There are 1000 app rules already; remove one first."}}));
    EXPECT_EQ(result("rules.set", {{"bundle_id", "com.example.7"}, {"mode", "full"}})["result"], "ok:full");
    EXPECT_EQ(result("rules.list").size(), 1000U);
}

// The app starts with 999 rules whose bundle ids and names fill their
// bounds with the characters that take most room in the file.
class FullestRulesTest : public WorkloadCommandsTest {
protected:
    FullestRulesTest() {
        RulesDocument document;
        for (int at = 0; at < 999; ++at) {
            // The number in front keeps the ids apart: as map keys, equal texts would fold into
            // one rule.
            const std::string bundleId = testing::textStoredIn(RulesDocument::maxTextBytes, std::to_string(at) + ".");
            document.rules[bundleId] = {RuleMode::eco, testing::textStoredIn(RulesDocument::maxTextBytes), at};
        }
        document.save(configDir() / "core-rules.json");
    }
};

// Whatever the command takes, the next start reads back: the thousandth
// rule at the bounds lands in a file that loads whole.
TEST_F(FullestRulesTest, ARuleAtTheBoundsLoadsAgainWithAllTheOthers) {
    const std::string bundleId = testing::textStoredIn(RulesDocument::maxTextBytes, "last.");
    const std::string name = testing::textStoredIn(RulesDocument::maxTextBytes);
    const json set = result("rules.set", {{"bundle_id", bundleId}, {"name", name}, {"mode", "full"}});
    ASSERT_EQ(set["result"], "ok:full") << set["warning"];

    // Read from the disk, not asked of the app, since the app's own list would not show what a
    // later start makes of the file.
    const RulesDocument loaded = RulesDocument::read(configDir() / "core-rules.json");
    EXPECT_EQ(loaded.rules.size(), 1000U);
    ASSERT_TRUE(loaded.rules.contains(bundleId));
    EXPECT_EQ(loaded.rules.at(bundleId).name, name);
    EXPECT_EQ(loaded.rules.at(bundleId).mode, RuleMode::full);
}

// A change the rules file did not take is not made: the replies and the
// list show the rules as saved, `warning` says why, and the next save that
// works does not carry the refused rule along.
TEST_F(WorkloadCommandsTest, ARuleThatCouldNotBeSavedIsNotKept) {
    ASSERT_EQ(result("rules.set", {{"bundle_id", "com.example.a"}, {"mode", "eco"}})["result"], "ok:eco");
    const json saved = result("rules.list");
    const std::filesystem::path rulesFile = configDir() / "core-rules.json";
    // A folder in the file's place: the save's rename cannot replace it.
    std::filesystem::remove(rulesFile);
    std::filesystem::create_directory(rulesFile);
    const auto refusedWithWarning = [&](const json& reply) {
        EXPECT_EQ(reply["rules"], saved);
        ASSERT_TRUE(reply["warning"].is_string()) << reply.dump();
        EXPECT_TRUE(reply["warning"].get<std::string>().starts_with(
            "Rules could not be saved, so the change was not made: "));
    };

    const json set = result("rules.set", {{"bundle_id", "com.example.b"}, {"mode", "eco"}});
    // A failed save comes back as a normal result, not an error: the word is "invalid" for a set
    // and removed is false for a remove, with the cause in warning.
    EXPECT_EQ(set["result"], "invalid");
    refusedWithWarning(set);
    const json removed = result("rules.remove", {{"bundle_id", "com.example.a"}});
    EXPECT_EQ(removed["removed"], false);
    refusedWithWarning(removed);
    EXPECT_EQ(result("rules.list"), saved);

    // remove deletes a folder only when it is empty, so this also needs the refused saves to have
    // left nothing in it.
    std::filesystem::remove(rulesFile);
    EXPECT_EQ(result("rules.set", {{"bundle_id", "com.example.c"}, {"mode", "full"}})["warning"], nullptr);
    const json file = parseJson(readWholeFile(rulesFile));
    // The rule for a is in the new file although the old one was deleted: a save writes the whole
    // list, and a stayed in it because its removal was refused.
    EXPECT_TRUE(file["rules"].contains("com.example.a") && file["rules"].contains("com.example.c")) << file.dump();
    EXPECT_FALSE(file["rules"].contains("com.example.b")) << file.dump();
}

TEST_F(WorkloadCommandsTest, ASkippedActionStillAnswersWithTheStateAsItIs) {
    launchFoo();
    result("workload.snapshot");
    {
        // While the test holds "memory", the freeze is skipped: it answers with the unchanged
        // frozen list and no error. The snapshot came before, as the app has to be found first.
        // The hold ends with the block.
        const auto hold = state().context().busy().tryHold("memory");
        ASSERT_TRUE(hold);
        EXPECT_EQ(result("workload.freeze", {{"name", name}})["frozen"], json::array());
    }
    EXPECT_EQ(treeStates(), "SS");
    EXPECT_EQ(result("rules.list"), json::array());
}

// Taskpolicy runs that take a second of the executor's clock each, so a
// rule change for a running app is still running while other requests come.
class SlowRuleWorkloadTest : public WorkloadCommandsTest {
protected:
    void SetUp() override {
        // Has to be replaced before the base SetUp, so that what is set up there gets the slow
        // runs.
        taskpolicy = std::make_shared<testing::FakeTaskpolicy>(&executor);
        WorkloadCommandsTest::SetUp();
    }

    // Sends each request from a thread of its own; the replies in order.
    std::vector<json> askAtOnce(const std::vector<json>& requests) {
        // Sized in advance, so each thread writes a slot of its own and no lock is needed; the
        // slots are read after the joins.
        std::vector<std::optional<std::string>> replies(requests.size());
        std::atomic<std::size_t> done{0};
        std::vector<std::thread> clients;
        for (std::size_t at = 0; at < requests.size(); ++at) {
            clients.emplace_back([&, at] {
                replies[at] = testing::controlExchange(controlSocket().string(), toCompactJson(requests[at]) + "\n", false);
                ++done;
            });
        }
        // The clients block until they are answered, and the answers need the executor, so this
        // thread drives it before it joins them.
        executor.runUntil([&] { return done.load() == requests.size(); }, 30s);
        for (auto& client : clients) client.join();
        std::vector<json> parsed;
        for (const auto& reply : replies) parsed.push_back(reply ? parseJson(*reply) : json());
        return parsed;
    }
};

// A change held off by the running one is told apart from a bad request:
// "busy", never "invalid", and the one running ends as it would alone.
TEST_F(SlowRuleWorkloadTest, RuleChangesBesideARunningOneAreAnsweredBusy) {
    launchFoo();
    // The rule's app has to be listed as running: that makes the change start taskpolicy, and so
    // last long enough for others to come in between.
    appListing->apps = {RunningApp{bundleId, name, mainPid(), root().string()}};
    const auto request = [](const std::string& command, json args) {
        // Braced lists are evaluated from left to right, so the id is read from args before args
        // is moved away.
        return json{{"id", args.value("bundle_id", "")}, {"command", command}, {"args", std::move(args)}};
    };
    std::vector<json> others;
    for (int at = 0; at < 8; ++at) {
        others.push_back(request("rules.set", {{"bundle_id", "com.example.other" + std::to_string(at)}, {"mode", "eco"}}));
    }
    others.push_back(request("rules.set", {{"bundle_id", "com.example.gone"}, {"mode", "default"}}));
    others.push_back(request("rules.remove", {{"bundle_id", "com.example.gone"}}));

    std::optional<std::string> first;
    std::atomic<bool> firstDone{false};
    std::thread running([&] {
        first = testing::controlExchange(controlSocket().string(),
                                         toCompactJson(request("rules.set", {{"bundle_id", bundleId}, {"mode", "eco"}})) + "\n",
                                         false);
        firstDone = true;
    });
    // The others may go out only once the first change holds "rules"; sent earlier, one of them
    // could run in its place.
    ASSERT_TRUE(executor.runUntil([&] { return state().context().busy().contains("rules"); }, 30s));
    const std::vector<json> replies = askAtOnce(others);
    // The first change can end now that the others are answered. A taskpolicy run takes a second
    // of the executor's clock, so steps of 100 ms need about ten rounds for each run.
    testing::stepUntil([&] { return firstDone.load(); }, [&] {
        executor.runUntil([&] { return firstDone.load(); }, 50ms);
        executor.advance(100ms);
    });
    running.join();

    ASSERT_TRUE(first);
    EXPECT_EQ(parseJson(*first)["result"]["result"], "ok:eco") << *first;
    for (const json& reply : replies) {
        EXPECT_EQ(reply["ok"], false) << reply.dump();
        EXPECT_EQ(reply.value("error", json()), (json{{"code", "busy"},
                                        {"message", "Another rule change is running; try again once it has ended."}}))
            << reply.dump();
    }
    EXPECT_FALSE(taskpolicy->runs.empty()) << "the rule reached the running app";
    // The same change as the first one refused above now goes through: the hold was released, and
    // busy is worth a second try.
    EXPECT_EQ(askWhileTimePasses("rules.set", {{"bundle_id", "com.example.other0"}, {"mode", "eco"}})["result"]["result"],
              "ok:eco");
}

} // namespace
} // namespace qvn
