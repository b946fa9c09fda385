#pragma once
// An AppState on a manual executor in a private platform root, home and
// configuration folder, with the helper socket at a private path. Tests may
// leave that socket unserved (the helper is stopped), serve it with the
// real qvn-helper, or with a socket that accepts nothing and never answers.

#include "QuorvaneApp/State/AppState.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/ChildGroup.hpp"
#include "support/PlatformFixture.hpp"
#include "support/SessionStoreFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn::testing {

// A socket that listens but never accepts, so a client's request waits
// until its time-out; it counts who knocked.
class SilentSocket {
public:
    explicit SilentSocket(const std::filesystem::path& path);
    ~SilentSocket();
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    // Takes every connection waiting so far; how many there were.
    int takeConnections() const;

private:
    int fd_;
};

class FakeAppListing final : public RunningAppListing {
public:
    std::vector<RunningApp> runningApps() const override {
        ++reads;
        return apps;
    }
    std::vector<RunningApp> apps;
    mutable int reads = 0;
};

class AppStateFixture : public PlatformFixture {
protected:
    void TearDown() override;

    std::filesystem::path socketPath() const { return root().parent_path() / "helper.sock"; }
    AppEnvironment environment();
    AppState& makeState();
    AppState& state() { return *state_; }
    void writeConfig(const nlohmann::json& members) const;
    nlohmann::json savedConfig() const;

    // The real helper on socketPath(), switching sleep through the root's
    // sudo and pmset under the installed rule.
    void startHelper();
    void stopHelper() { helper_.reset(); }
    // SleepDisabled as the root's `pmset -g` prints it.
    static std::optional<std::string> sleepDisabled();

    // Runs the task to its end, waiting for real for work off the main
    // thread; its result.
    template <class T>
    T finish(Task<T> task) {
        const auto handle = spawn(executor, std::move(task));
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }, std::chrono::seconds(20)));
        return handle.result();
    }
    void finishAll() { executor.runUntilIdle(); }

    ManualExecutor executor;
    std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
    std::shared_ptr<FakeAppListing> appListing = std::make_shared<FakeAppListing>();
    std::map<std::string, std::string> variables;
    double helperTimeoutSeconds = 5.0;
    bool sessionTicks = false;

private:
    std::shared_ptr<AppState> state_;
    std::unique_ptr<ChildGroup> helper_;
};

} // namespace qvn::testing
