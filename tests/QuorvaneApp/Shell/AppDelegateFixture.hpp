#pragma once
// The whole shell on one delegate: state work runs on a manual executor with
// virtual time, Qt's events on the test's QApplication, and the real
// qvn-helper serves a private socket. The strip stands for the status item
// unless a test prefers the tray.

#include "QuorvaneApp/Shell/AppDelegate.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "platform/Workspace.hpp"
#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"
#include "support/ProcessWait.hpp"

#include <QString>

#include <chrono>
#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace qvn::testing {

// The shown top-level widget of that object name, or null.
QWidget* visibleTopLevel(const QString& name);

class AppDelegateFixture : public PlatformFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new delegate, launched; the configuration folder stays the test's.
    void launch(std::map<std::string, std::string> variables = {{"QVN_SKIP_SETUP", "1"}});
    // The same up to the return of the launch sequence, with no turn after it.
    void startLaunch(std::map<std::string, std::string> variables = {{"QVN_SKIP_SETUP", "1"}});
    // One turn of both loops: the state's executor, then Qt's events.
    void turn();
    // Turns both loops until `holds`; only a hang runs out of time, unless
    // the test gives a `limit` of its own.
    bool turnUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit = kHangLimit);
    void quitAndWait();

    ManualExecutor executor;
    // Given to the next launch: the Dock (the Qt form when empty), the
    // bundle the app runs from (none when empty) and whether a tray icon
    // stands for the status item where a tray runs.
    Dock::Factory dockFactory;
    std::optional<MainBundle> mainBundle;
    bool preferTray = false;
    std::unique_ptr<AppDelegate> delegate;
    // The launched app's workspace: it shares the app's watch, whose
    // observers each have a reading in the order they began to observe.
    platform::Workspace appWorkspace;
    bool finished = false;
    int exitsNow = 0;

private:
    std::unique_ptr<PrivateHelper> helper_;
};

} // namespace qvn::testing
