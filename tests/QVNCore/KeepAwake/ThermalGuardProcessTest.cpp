// The thermal guard on the whole road: the thermal-state stand-in reports a
// change, the sampler finds a busy app among this test's own children, the
// rules store demotes it through the taskpolicy stand-in, and cooling gives
// it back. The sampler sees nothing but this test's descendants, so no other
// process of the machine is ever demoted.

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/KeepAwake/ThermalGuard.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Workload/ProcessInfoThermalState.hpp"
#include "QVNCore/Workload/Sampler.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"
#include "support/SessionStoreFixture.hpp"

#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

// The system's listing cut down to this process's descendants.
class DescendantsListing final : public ProcessListing {
public:
    std::vector<pid_t> allPids() const override {
        std::vector<pid_t> descendants;
        for (const pid_t pid : system_.allPids()) {
            if (isDescendant(pid)) descendants.push_back(pid);
        }
        return descendants;
    }
    std::optional<ProcessRecord> record(pid_t pid) const override {
        return isDescendant(pid) ? system_.record(pid) : std::nullopt;
    }
    std::optional<pid_t> parent(pid_t pid) const override { return system_.parent(pid); }

private:
    bool isDescendant(pid_t pid) const {
        for (auto up = system_.parent(pid); up && *up > 1; up = system_.parent(*up)) {
            if (*up == ::getpid()) return true;
        }
        return false;
    }

    LibprocProcessListing system_;
};

class ThermalGuardProcessTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        const std::string suffix = testing::uniqueSuffix();
        name_ = "Furnace" + suffix;
        bundle_ = std::make_unique<testing::FakeAppBundle>(
            home(), name_, testing::plistText("CFBundleIdentifier", "com.qvn.test.furnace" + suffix), "", "/bin/sh");
        app_ = bundle_->launch({"-c", "while :; do :; done"});
    }

    void setThermalState(int state) const {
        writeRootFile("var/thermal.json", R"({"state": )" + std::to_string(state) + "}");
    }

    static SamplerReaders descendantsOnly() {
        SamplerReaders readers;
        readers.listing = std::make_shared<DescendantsListing>();
        return readers;
    }

    // Samples with fresh samplers until the app's lifetime average is the
    // guard's share of a core: the guard's own sample falls back to that
    // average when it comes too soon after another for a rate.
    bool appGetsBusy() {
        return testing::waitUntil([&] {
            const auto sampler = Sampler::create(executor, executor, descendantsOnly());
            auto sample = spawn(executor, sampler->snapshot());
            if (!executor.runUntil([&] { return sample.isDone(); })) return false;
            for (const auto& app : sample.result().apps) {
                if (app.name == name_ && app.cpu >= ThermalGuard::cpuThreshold) return true;
            }
            return false;
        });
    }

    ManualExecutor executor;
    std::string name_;
    std::unique_ptr<testing::FakeAppBundle> bundle_;
    std::unique_ptr<testing::ChildGroup> app_;
};

TEST_F(ThermalGuardProcessTest, HeatSlowsTheBusyAppAndCoolingGivesItBack) {
    RulesStore rules(executor, RulesStore::defaultRulesURL(), RulesStore::defaultAppliedURL(),
                     std::make_shared<TaskpolicyRunner>(executor), std::make_shared<LibprocProcessTree>(),
                     std::make_shared<WorkspaceAppListing>());
    const auto notifier = std::make_shared<testing::RecordingNotifier>();
    setThermalState(0);
    const auto sampler = Sampler::create(executor, executor, descendantsOnly());
    ASSERT_TRUE(appGetsBusy());
    ThermalGuard guard(executor, {rules, sampler,
                                  std::make_shared<ProcessInfoThermalState>(), notifier, [] { return true; },
                                  [] { return std::nullopt; },
                                  [&rules](const std::string& bundleId) { return rules.hasRule(bundleId); },
                                  [this] { return executor.now(); }});
    guard.start();
    ASSERT_EQ(::sched_getscheduler(app_->pid()), SCHED_OTHER);

    setThermalState(2);
    ASSERT_TRUE(executor.runUntil([&] { return !notifier->posted.empty(); }));
    EXPECT_EQ(guard.level(), ThermalLevel::serious);
    EXPECT_EQ(::sched_getscheduler(app_->pid()), SCHED_IDLE);
    ASSERT_EQ(notifier->posted.size(), 1u);
    EXPECT_EQ(notifier->posted[0].second,
              "Slowed " + name_ + " to keep the Mac cool. They return to normal when it cools.");

    setThermalState(0);
    EXPECT_TRUE(executor.runUntil([&] { return ::sched_getscheduler(app_->pid()) == SCHED_OTHER; }));
    EXPECT_TRUE(executor.runUntil([&] { return rules.pinned().empty(); }));
    EXPECT_EQ(guard.level(), ThermalLevel::nominal);
    guard.stop();
}

} // namespace
} // namespace qvn
