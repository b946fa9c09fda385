#pragma once
// A session store on a manual executor with a fake helper, a power reading
// the test sets, a notifier that records, the real display assertion of the
// private platform root, and a wall clock that follows the executor's
// virtual time (plus a shift the test may apply).

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/KeepAwake/SessionStore.hpp"
#include "support/FakeHelper.hpp"
#include "support/PlatformFixture.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qvn {

inline void PrintTo(const SessionSnapshot& snapshot, std::ostream* stream) {
    *stream << toString(snapshot.kind) << ' ' << snapshot.remaining << '/' << snapshot.totalDuration;
}

} // namespace qvn

namespace qvn::testing {

class FakePower final : public PowerReading {
public:
    Task<PowerSnapshot> snapshot() override {
        ++reads;
        co_return current;
    }
    PowerSnapshot current{true, std::nullopt};
    int reads = 0;
};

class RecordingNotifier final : public SessionNotifying {
public:
    Task<void> notify(std::string title, std::string body) override;
    std::vector<std::pair<std::string, std::string>> posted;
    std::vector<std::string> titles() const;
    bool failing = false;
};

class SessionStoreFixture : public PlatformFixture {
public:
    using PlatformFixture::PlatformFixture;

protected:
    void TearDown() override;

    std::filesystem::path configPath() const { return AppConfig::defaultStoreURL(); }
    // config.json as it is on disk; null when there is none.
    nlohmann::json savedConfig() const;
    void writeConfig(const nlohmann::json& members) const;

    SessionStore& makeStore(double graceDuration = 60, bool automaticallyTicks = true);
    SessionStore& store() { return *store_; }
    // Drops the one owning reference, as the app does when it quits.
    std::weak_ptr<SessionStore> dropStore() { return std::exchange(store_, nullptr); }
    // The store as another launch of the app would build it.
    void relaunch() { makeStore(); }

    // Spawns the operation and runs the executor until nothing is due.
    template <class T>
    SpawnHandle<T> run(Task<T> operation) {
        auto handle = spawn(executor, std::move(operation));
        executor.runUntilIdle();
        return handle;
    }
    void advanceSeconds(int seconds) { executor.advance(std::chrono::seconds(seconds)); }
    // Moves the wall clock alone, as a clock change of the system would.
    void shiftWallClock(std::chrono::milliseconds by) { wallShift_ += by; }

    ManualExecutor executor;
    std::shared_ptr<FakeHelper> helper = std::make_shared<FakeHelper>(executor);
    std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
    std::shared_ptr<DisplayAssertion> display = std::make_shared<DisplayAssertion>();
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::vector<SessionSnapshot> published;

private:
    WallTime wallNow() const;

    std::chrono::milliseconds wallShift_{0};
    std::shared_ptr<SessionStore> store_;
};

} // namespace qvn::testing
