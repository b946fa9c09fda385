#pragma once
// Owns the one AppState of the process and everything the user sees of the
// app: the status item with its menu, the popover, the Dock tile, the
// dashboard window, the control server and the quit sequence. Construction makes the state
// only; didFinishLaunching() runs the launch once the event loop runs,
// and shows the dashboard a turn after it.
// Main thread only.

#include "QuorvaneApp/Shell/DashboardPlacement.hpp"
#include "QuorvaneApp/Shell/DashboardWindow.hpp"
#include "QuorvaneApp/Shell/Dock.hpp"
#include "QuorvaneApp/Shell/Popover.hpp"
#include "QuorvaneApp/Shell/StatusItem.hpp"
#include "QuorvaneApp/Desktop/X11AppWindows.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/State/Control/AppControl.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/LaunchMode.hpp"
#include "QuorvaneApp/State/QuitSequence.hpp"
#include "QuorvaneApp/State/StatusMenuModel.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPoint>
#include <QSize>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace qvn {

class AppDelegate final : public ShellRequests {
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
    };

    AppDelegate(MainExecutor& executor, AppEnvironment environment, Options options);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence.
    void didFinishLaunching();
    // Every way of quitting ends here.
    void requestQuit();

    void updateStatusItem();
    void showStatusMenu(QPoint at);
    void togglePopover();
    // `size` is the content size; none keeps the window's own.
    void showDashboard(bool activate, std::optional<QSize> size = std::nullopt);
    // The dashboard's frame into the configuration now, while it is shown.
    void saveFrame();
    void zoomDashboard(double factor);
    // What the state asks of the shell.
    void openDashboard() override;
    void openSettings() override;
    void checkForUpdates() override;
    // The application turned active.
    void becameActive();

    // The Dock asks for its menu: nothing while no app is frozen.
    std::vector<StatusMenuEntry> dockMenu() const;
    // Each starts a task that holds this delegate weakly and returns at once;
    // without a name nothing happens.
    void unfreezeFromDock(const std::optional<std::string>& name);
    void unfreezeAllFromDock();
    void updateDockBadge(std::size_t count);
    // Loads the variant's icon unless it is the one applied; a missing or
    // unreadable file changes nothing and is tried again next time.
    void applyIconVariant(AppIconVariant variant);
    std::optional<AppIconVariant> appliedIconVariant() const { return appliedIconVariant_; }
    // A click on the Dock tile: the dashboard, activated.
    void reopen();

    AppState& state() { return *state_; }
    const std::filesystem::path& controlSocketPath() const { return controlSocketPath_; }
    Popover* popover() { return popover_.get(); }
    DashboardWindow* dashboard() { return dashboard_.get(); }
    // Other apps' windows and the active window; none off X11.
    X11Desktop* desktop() { return desktop_.get(); }

private:
    void perform(const StatusMenuEntry& entry);
    void startControlServer();
    // The last step of launch, a turn after the others.
    void showLaunchDashboard();
    void makeDock();
    // Unfreezes `name`, or everything without one, while this delegate lives.
    static Task<void> unfreezeRun(LifetimeRef<AppDelegate> self, std::optional<std::string> name);
    void subscribe();
    void installHelperHeadless();
    void placePopover();
    void makeDashboard();
    // Loaded once each: the look is updated every second of a countdown.
    const QPixmap& picture(StatusPicture picture);

    MainExecutor& executor_;
    const LaunchMode launchMode_;
    const std::optional<std::filesystem::path> resourcesFolder_;
    const std::filesystem::path controlSocketPath_;
    Options options_;
    const std::shared_ptr<X11Desktop> desktop_;
    // Carries the workspace's hide, unhide and activate out on X11.
    std::unique_ptr<X11AppWindows> appWindows_;
    std::shared_ptr<AppState> state_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<Dock> dock_;
    std::optional<AppIconVariant> appliedIconVariant_;
    std::map<StatusPicture, QPixmap> pictures_;
    std::unique_ptr<Popover> popover_;
    std::unique_ptr<DashboardWindow> dashboard_;
    std::unique_ptr<DashboardPlacement> placement_;
    std::unique_ptr<AppControl> control_;
    std::unique_ptr<QuitSequence> quit_;
    std::unique_ptr<QObject> quitKey_;
    std::unique_ptr<QObject> zoomKeys_;
    std::vector<Subscription> cancellables_;
    Lifetime lifetime_;
};

} // namespace qvn
