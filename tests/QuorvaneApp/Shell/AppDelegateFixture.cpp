/*
 * Starts, drives and ends an AppDelegate inside the test process. A launch builds the delegate
 * from the fixture's settings and hooks, which record a quit in `finished` and `exitsNow` instead
 * of ending the process. Each turn runs the executor before Qt's events, so events that state work
 * posts are handled in the same turn.
 */
#include "Shell/AppDelegateFixture.hpp"

#include "State/StateTestEnvironment.hpp"
#include "support/ProcessWait.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>

namespace qvn::testing {

QWidget* visibleTopLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) return widget;
    }
    return nullptr;
}

void AppDelegateFixture::SetUp() {
    PlatformFixture::SetUp();
    helper_ = std::make_unique<PrivateHelper>(*this, root().parent_path() / "helper.sock");
}

void AppDelegateFixture::TearDown() {
    // The delegate goes first, while the helper and the platform root it was launched with still
    // exist.
    delegate.reset();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->testAttribute(Qt::WA_DeleteOnClose)) widget->close();
    }
    // No event loop runs here, so the deletions that close() deferred are carried out by hand;
    // otherwise those windows would last into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    helper_.reset();
    PlatformFixture::TearDown();
}

void AppDelegateFixture::launch(std::map<std::string, std::string> variables) {
    startLaunch(std::move(variables));
    turn();
}

void AppDelegateFixture::startLaunch(std::map<std::string, std::string> variables) {
    // The old delegate ends before the new one is made, so two never share the configuration
    // folder.
    delegate.reset();
    finished = false;
    AppEnvironment environment = stateTestEnvironment(executor, *this, helper_->socket(), std::move(variables));
    environment.mainBundle = mainBundle;
    // Copied now because the environment is moved into the delegate below.
    appWorkspace = environment.workspace;
    AppDelegate::Options options;
    options.finishQuit = [this] { finished = true; };
    options.exitNow = [this] { ++exitsNow; };
    options.preferTray = preferTray;
    options.makeDock = dockFactory;
    delegate = std::make_unique<AppDelegate>(executor, std::move(environment), std::move(options));
    delegate->didFinishLaunching();
}

void AppDelegateFixture::turn() {
    executor.runUntilIdle();
    QCoreApplication::processEvents();
}

// Between looks the app's own loop runs, as it does for a user: what it
// does before it sleeps runs too, such as handling the X events that a
// reply read on its connection (a test's own query) brought along.
bool AppDelegateFixture::turnUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
    turn();
    return stepUntil(
        holds,
        [this] {
            QEventLoop loop;
            QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
            loop.exec();
            turn();
        },
        limit);
}

void AppDelegateFixture::quitAndWait() {
    // Only the executor is driven here. A failed ASSERT returns from this function alone, and the
    // test's body goes on.
    ASSERT_TRUE(executor.runUntil([&] { return finished; }, std::chrono::seconds(15)));
}

} // namespace qvn::testing
