/*
 * Puts things that are not regular files at the path of each store and checks that loading moves
 * them aside without throwing. Two tables, one of stores and one of planted entries, are crossed
 * so that every pair runs in a folder of its own. A separate test goes on to write through the
 * decision log, to show that the freed path is usable.
 */
#include "QVNCore/Agents/AgentIntent.hpp"
#include "QVNCore/Agents/AgentRuleDocument.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/DecisionLog.hpp"
#include "QVNCore/Services/AppVault.hpp"
#include "QVNCore/Services/FeedbackOutbox.hpp"
#include "QVNCore/Services/FocusShield.hpp"
#include "QVNCore/Workload/FrozenEntry.hpp"
#include "QVNCore/Workload/RulesDocument.hpp"
#include "support/PlantedFile.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Every store's start-up read, by the name of its file.
struct Store {
    const char* file;
    // The loaded value is dropped; the tests look only at exceptions and at what the folder holds
    // afterwards.
    std::function<void(const fs::path&)> load;
};

// A store added here is run against every plant without further code. The file name must be the
// last part of the path, because the name set aside is built from it.
std::vector<Store> stores() {
    return {
        {"config.json", [](const fs::path& file) { AppConfig::loadOrDefaults(file); }},
        {"focus-shield.json", [](const fs::path& file) { FocusShield(file).load(); }},
        {"vault-manifest.json", [](const fs::path& file) { AppVault(file, file.parent_path() / "Vault", {}).load(); }},
        {"frozen.json", [](const fs::path& file) { loadFrozen(file); }},
        {"agent-rules.json", [](const fs::path& file) { AgentRuleDocument::load(file); }},
        {"agent-intents.json",
         [](const fs::path& file) { AgentIntentDocument::load(file, std::chrono::system_clock::now()); }},
        {"core-rules.json", [](const fs::path& file) { RulesDocument::read(file); }},
        {"feedback-outbox.json", [](const fs::path& file) { FeedbackOutbox(file).load(0); }},
        {"decisions.jsonl", [](const fs::path& file) { DecisionLog(file).recent(10); }},
    };
}

// What stands at a store's path in place of its file.
struct Plant {
    const char* name;
    std::function<void(const fs::path&)> make;
};

std::vector<Plant> plants() {
    std::vector<Plant> all;
    for (const auto& planted : testing::kNotRegularFiles) {
        // The kind is copied into the callback, which runs long after the loop variable is gone.
        all.push_back({planted.name, [kind = planted.kind](const fs::path& path) { testing::plant(path, kind); }});
    }
    // The link's target is never created, so a check that follows links would take the path for
    // empty.
    all.push_back(
        {"a dangling link", [](const fs::path& path) { fs::create_symlink(path.parent_path() / "nowhere", path); }});
    return all;
}

// Matches by prefix, for example "config.json.unreadable-", and leaves the rest of the name open.
std::vector<fs::path> filesSetAside(const fs::path& folder, const std::string& file) {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(file + ".unreadable-")) kept.push_back(entry.path());
    }
    return kept;
}

// Whatever cannot be read as a file is moved aside under one naming rule,
// whatever the store, without waiting on a FIFO; the store starts empty
// and its path is free for the next save.
TEST(StoreSetAside, WhatIsNoFileIsSetAsideTheSameWayByEveryStore) {
    for (const Store& store : stores()) {
        for (const Plant& plant : plants()) {
            SCOPED_TRACE(std::string(store.file) + " as " + plant.name);
            // A new folder for each pair keeps the count below to what this load set aside.
            const testing::TempDir folder;
            const fs::path path = folder / store.file;
            plant.make(path);

            // Opening a FIFO for reading normally blocks until someone opens it for writing, so
            // the load runs under a helper that notices a hang.
            EXPECT_TRUE(testing::finishesWithoutAWriter(path, [&] { EXPECT_NO_THROW(store.load(path)); }));

            // symlink_status looks at the link itself. Plain exists(path) would be false for a
            // dangling link even if it were still there.
            EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
            EXPECT_EQ(filesSetAside(folder.path(), store.file).size(), 1U);
        }
    }
}

TEST(StoreSetAside, DecisionLogAppendsToAFreshFileOnceTheOldEntryIsAside) {
    for (const Plant& plant : plants()) {
        SCOPED_TRACE(plant.name);
        const testing::TempDir folder;
        const fs::path path = folder / "decisions.jsonl";
        plant.make(path);

        DecisionLog log(path);
        log.append(DecisionEntry{1, "user", "start", {}, {}, {}, {}});

        // Only the appended entry is read back, so nothing of the planted one leaks into the log.
        EXPECT_EQ(log.recent(10).size(), 1U);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        // Appending and reading both go through the path, yet just one entry was set aside: the
        // new file is not moved in its turn.
        EXPECT_EQ(filesSetAside(folder.path(), "decisions.jsonl").size(), 1U);
    }
}

} // namespace
} // namespace qvn
