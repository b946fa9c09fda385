#pragma once
// Owns the one AppState of the process and the controllers of everything the
// user sees of the app: the status item with its menu and popover, the Dock
// tile, the dashboard window; besides them the control server and the quit
// sequence. Construction makes the state only; didFinishLaunching() runs the
// launch once the event loop runs, and shows the dashboard a turn after it.
// Main thread only.

#include "QuorvaneApp/Shell/DashboardController.hpp"
#include "QuorvaneApp/Shell/DashboardWindow.hpp"
#include "QuorvaneApp/Shell/Dock.hpp"
#include "QuorvaneApp/Shell/DockController.hpp"
#include "QuorvaneApp/Shell/MenuCommands.hpp"
#include "QuorvaneApp/Shell/ShellActions.hpp"
#include "QuorvaneApp/Shell/StatusItemController.hpp"
#include "QuorvaneApp/Desktop/X11AppWindows.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/State/Control/AppControl.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/InstanceLock.hpp"
#include "QuorvaneApp/State/LaunchMode.hpp"
#include "QuorvaneApp/State/QuitSequence.hpp"
#include "QuorvaneApp/State/ShellRequests.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace qvn {

class AppDelegate final : public ShellRequests, public ShellActions {
public:
    struct Options {
        // Leaves the event loop once the quit sequence has given everything
        // back; QCoreApplication::exit when empty.
        std::function<void()> finishQuit;
        // A second quit request ends the process through this.
        std::function<void()> exitNow = QuitSequence::defaultExitNow;
        // The headless install ends the process with its status through
        // this; it flushes standard error and exits when empty.
        std::function<void(int status)> exitProcess;
        // A tray icon where a tray host runs; the strip otherwise or when off.
        bool preferTray = true;
        // The Dock's Qt form when empty.
        Dock::Factory makeDock;
        // Told when the control API starts listening or fails to, and when
        // it stops for the quit: a start beside this app reads it from the
        // one-app lock.
        std::function<void(LockHolder::ControlAPI)> tellControlAPI;
    };

    AppDelegate(MainExecutor& executor, AppEnvironment environment, Options options);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence.
    void didFinishLaunching();
    // Every way of quitting ends here.
    void requestQuit() override;

    // What the state and the controllers ask of the shell.
    void openDashboard() override;
    void openSettings() override;
    void checkForUpdates() override;
    void showDashboard() override;
    Task<bool> bringDashboardForward(std::chrono::milliseconds within) override;

    AppState& state() { return *state_; }
    const std::filesystem::path& controlSocketPath() const { return controlSocketPath_; }
    // Null until launch made them (never in the headless install).
    StatusItemController* statusItem() { return statusItem_.get(); }
    DockController* dock() { return dock_.get(); }
    // Null until the dashboard was first shown.
    DashboardWindow* dashboard() { return dashboard_->window(); }
    // Other apps' windows and the active window; none off X11.
    X11Desktop* desktop() { return desktop_.get(); }

private:
    void startControlServer();
    void tellControlAPI(LockHolder::ControlAPI state) const;
    // The last step of launch, a turn after the others.
    void showLaunchDashboard();
    void subscribe();
    // Another client asked the window manager to minimise `window`.
    void minimiseAsked(xcb_window_t window);
    void installHelperHeadless();
    // The dashboard's frame into the configuration now, while it is shown.
    void saveFrame();
    // The application turned active.
    void becameActive();

    MainExecutor& executor_;
    const LaunchMode launchMode_;
    const std::optional<std::filesystem::path> resourcesFolder_;
    const std::filesystem::path controlSocketPath_;
    Options options_;
    const std::shared_ptr<X11Desktop> desktop_;
    // Carries the workspace's hide, unhide and activate out on X11.
    std::shared_ptr<X11AppWindows> appWindows_;
    std::shared_ptr<AppState> state_;
    std::unique_ptr<MenuCommands> commands_;
    std::unique_ptr<StatusItemController> statusItem_;
    std::unique_ptr<DockController> dock_;
    std::unique_ptr<DashboardController> dashboard_;
    std::unique_ptr<AppControl> control_;
    std::unique_ptr<QuitSequence> quit_;
    std::unique_ptr<QObject> quitKey_;
    std::vector<Subscription> cancellables_;
    Lifetime lifetime_;
};

} // namespace qvn
