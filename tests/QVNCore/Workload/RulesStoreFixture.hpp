#pragma once
// A rules store over the fakes, with its two files in a temporary folder
// and its operations run to the end on a manual executor.

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "RulesStoreFakes.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qvn::testing {

class RulesStoreFixture : public ::testing::Test {
protected:
    std::filesystem::path rulesFile() const { return dir / "config" / "core-rules.json"; }
    std::filesystem::path appliedFile() const { return dir / "config" / "core-applied.json"; }

    std::optional<std::string> fileText(const std::filesystem::path& path) const {
        try {
            return readWholeFile(path);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    RulesStore& store() {
        if (!store_) store_ = std::make_unique<RulesStore>(executor, rulesFile(), appliedFile(), runner, tree, apps);
        return *store_;
    }
    void dropStore() { store_.reset(); }

    // Every later run waits a second on the executor's clock, so that a
    // test can start other operations while one is suspended.
    void useSlowRunner() { runner = std::make_shared<FakeTaskpolicy>(&executor); }

    // Runs the operation until it has ended; fails the test when it cannot.
    template <class T>
    T finish(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        executor.runUntilIdle();
        EXPECT_TRUE(handle.isDone());
        if constexpr (!std::is_void_v<T>) return handle.result();
    }

    void addApp(const std::string& bundleId, pid_t pid, std::set<pid_t> descendants = {}) {
        apps->apps.push_back({bundleId, bundleId, pid, "/Applications/" + bundleId + ".app"});
        descendants.insert(pid);
        tree->trees[pid] = descendants;
    }

    TempDir dir;
    ManualExecutor executor;
    std::shared_ptr<FakeTaskpolicy> runner = std::make_shared<FakeTaskpolicy>();
    std::shared_ptr<FakeProcessTree> tree = std::make_shared<FakeProcessTree>();
    std::shared_ptr<FakeAppListing> apps = std::make_shared<FakeAppListing>();

private:
    std::unique_ptr<RulesStore> store_;
};

} // namespace qvn::testing
