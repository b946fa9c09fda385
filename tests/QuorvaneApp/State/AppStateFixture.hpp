#pragma once
// An AppState on a manual executor in a private platform root, home and
// configuration folder, with the helper socket at a private path. Tests may
// leave that socket unserved (the helper is stopped), serve it with the
// real qvn-helper, or with a scripted one.

#include "QuorvaneApp/State/AppState.hpp"
#include "StateParts.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/FakeTaskpolicy.hpp"
#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"
#include "support/ScriptedHelper.hpp"
#include "support/SessionStoreFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn::testing {

class FakeAppListing final : public RunningAppListing {
public:
    std::vector<RunningApp> runningApps() const override {
        ++reads;
        if (onRead) onRead();
        return apps;
    }
    std::vector<RunningApp> apps;
    mutable int reads = 0;
    std::function<void()> onRead;
};

class FakeFrontApps final : public FrontAppWorkspace {
public:
    std::optional<std::string> frontmostBundleId() const override {
        ++reads;
        if (onRead) onRead();
        return front;
    }
    Subscription observeActivations(std::function<void()>) override { return {}; }
    std::optional<std::string> front;
    mutable int reads = 0;
    std::function<void()> onRead;
};

class FixedThermal final : public ThermalStateProviding {
public:
    ThermalLevel current() const override { return level; }
    std::unique_ptr<ThermalObservation> observeChanges(Executor&, std::function<void()>) override {
        return std::make_unique<ThermalObservation>();
    }
    ThermalLevel level = ThermalLevel::nominal;
};

class AppStateFixture : public PlatformFixture {
protected:
    void TearDown() override;

    std::filesystem::path socketPath() const { return root().parent_path() / "helper.sock"; }
    AppEnvironment environment();
    AppState& makeState();
    AppState& state() { return *state_; }
    // Parts without the whole state: each built when first asked for, with
    // those under it and nothing above.
    StateParts& makeParts();
    // Only the parts that sessions and the helper stand on, without the
    // stores above them.
    SessionControl& makeSession() { return makeParts().session(); }
    SessionControl& session() { return parts_->session(); }
    AppContext& context() { return parts_->context(); }
    StateParts& parts() { return *parts_; }
    // Drops the one owning reference, as if the app had ended.
    void dropState() {
        state_.reset();
        parts_.reset();
    }
    void writeConfig(const nlohmann::json& members) const;
    nlohmann::json savedConfig() const;

    // The real helper on socketPath(), switching sleep through the root's
    // sudo and pmset under the installed rule.
    void startHelper() { helper_ = std::make_unique<PrivateHelper>(*this, socketPath()); }
    void stopHelper() { helper_.reset(); }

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
    std::shared_ptr<FakePower> fakePower = std::make_shared<FakePower>();
    std::shared_ptr<PowerReading> power = fakePower;
    std::shared_ptr<FakeAppListing> appListing = std::make_shared<FakeAppListing>();
    std::map<std::string, std::string> variables;
    std::optional<MainBundle> mainBundle;
    std::shared_ptr<FakeTaskpolicy> taskpolicy = std::make_shared<FakeTaskpolicy>();
    std::shared_ptr<FakeFrontApps> fakeFrontApps = std::make_shared<FakeFrontApps>();
    std::shared_ptr<FrontAppWorkspace> frontApps = fakeFrontApps;
    std::shared_ptr<FixedThermal> thermal = std::make_shared<FixedThermal>();
    std::shared_ptr<const LidStateReading> lidState = std::make_shared<FixedLidState>(std::nullopt);
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<ScriptedFilePicker> filePicker = std::make_shared<ScriptedFilePicker>();
    // The process table's agent sessions unless a test scripts them.
    std::shared_ptr<const AgentSessionReading> agentSessions;
    // The system's installer (in the test's home and root) unless a test
    // scripts one.
    std::optional<HelperInstaller::Parts> installerParts;
    // socketPath() unless a test sets another.
    std::optional<std::string> helperSocket;
    int feedbackRequests = 0;
    // Times the app looked for a temperature sensor; this machine has none.
    int sensorOpenings = 0;
    // The app's own time-out unless a test sets another.
    std::optional<double> helperTimeoutSeconds;
    bool sessionTicks = false;

private:
    std::shared_ptr<AppState> state_;
    std::unique_ptr<StateParts> parts_;
    std::unique_ptr<PrivateHelper> helper_;
};

} // namespace qvn::testing
