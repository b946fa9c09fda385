/*
 * Follows the frontmost app as the platform root's workspace file names it, first through the
 * workspace object and then through a watcher built on it. Each test launches real processes from
 * made-up bundles, writes the pid of one into the file and pumps the executor until the change is
 * delivered.
 */
#include "QVNCore/Services/WorkspaceFrontApps.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Services/FocusWatcher.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using Front = std::optional<std::string>;

class WorkspaceFrontAppsTest : public testing::PlatformFixture {
protected:
    // A running app with a name and identifier of its own.
    struct App {
        std::string bundleId;
        std::unique_ptr<testing::FakeAppBundle> bundle;
        // Declared after the bundle and so destroyed before it: the process object goes while its
        // bundle object still exists.
        std::unique_ptr<testing::ChildGroup> process;
    };
    // The unique suffix keeps the identifiers of two launched apps apart, without which a change
    // from one to the other could not be seen.
    App launchApp() const {
        const std::string suffix = testing::uniqueSuffix();
        App app{"com.qvn.test.front" + suffix, nullptr, nullptr};
        app.bundle = std::make_unique<testing::FakeAppBundle>(
            home(), "Front" + suffix, testing::plistText("CFBundleIdentifier", app.bundleId));
        app.process = app.bundle->launch();
        return app;
    }
    void bringToFront(const App& app) const {
        writeRootFile("var/workspace.json", R"({"frontmost": )" + std::to_string(app.process->pid()) + "}");
    }

    ManualExecutor executor_;
};

TEST_F(WorkspaceFrontAppsTest, WritingTheFrontmostAppDeliversOneActivation) {
    const App app = launchApp();
    WorkspaceFrontApps workspace(executor_);
    EXPECT_EQ(workspace.frontmostBundleId(), std::nullopt);
    int activations = 0;
    Subscription registration = workspace.observeActivations([&] { ++activations; });

    bringToFront(app);
    EXPECT_TRUE(executor_.runUntil([&] { return activations > 0; }));
    EXPECT_EQ(workspace.frontmostBundleId(), app.bundleId);
    // The predicate is never true, so this just pumps for 300 ms to let a second, unwanted
    // activation show up.
    executor_.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(activations, 1);

    registration.reset();
    // The front app does change here, so an unchanged count shows that resetting the registration
    // ended delivery.
    bringToFront(launchApp());
    executor_.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(activations, 1);
}

TEST_F(WorkspaceFrontAppsTest, TheWatcherFollowsTheStandInsFrontmostApp) {
    const App first = launchApp();
    const App second = launchApp();
    // Written before the watcher exists, so the first app is its starting point and must not
    // appear among the changes.
    bringToFront(first);
    WorkspaceFrontApps workspace(executor_);
    FocusWatcher watcher(workspace, executor_, 700ms);
    EXPECT_EQ(watcher.currentBundleId(), first.bundleId);
    std::vector<Front> changes;
    watcher.setOnChange([&](const Front& front) { changes.push_back(front); });
    watcher.start();

    bringToFront(second);
    EXPECT_TRUE(executor_.runUntil([&] { return !changes.empty(); }));
    // The change has already arrived; moving on by the watcher's own interval must not report it
    // twice.
    executor_.advance(700ms);
    EXPECT_EQ(changes, std::vector<Front>{second.bundleId});
}

} // namespace
} // namespace qvn
