#pragma once
// What every part of the application state shares: the main executor, the
// one banner, the busy keys, the shutting-down gate, the notifier, the
// process's environment, the wall clock, the bundle the app runs from, the
// frontmost-app reader, the pasteboard, the file picker and the workspace
// opener. It owns no store and starts
// nothing. Main executor only.

#include "QuorvaneApp/State/Banner.hpp"
#include "QuorvaneApp/State/BusyKeys.hpp"
#include "QuorvaneApp/State/ShellRequests.hpp"
#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QuorvaneApp/State/Files/FilePicker.hpp"
#include "QuorvaneApp/State/Files/Pasteboard.hpp"
#include "QuorvaneApp/State/MainBundle.hpp"
#include "QuorvaneApp/State/ShutdownGate.hpp"
#include "QuorvaneApp/State/SystemNotifier.hpp"
#include "QuorvaneApp/State/WorkspaceOpener.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Services/FrontAppWorkspace.hpp"
#include "platform/AccessibilityDisplay.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qvn {

class AppContext {
public:
    // What the context hands out besides the executor. Empty readers read
    // as nothing set; the readers behind the pointers must be given.
    struct Uses {
        std::function<std::chrono::system_clock::time_point()> clock = std::chrono::system_clock::now;
        std::optional<MainBundle> mainBundle;
        SystemNotifier::Sink notificationSink;
        EnvironmentLookup variables;
        std::function<platform::AccessibilityDisplay()> accessibilityDisplay;
        std::shared_ptr<FrontAppWorkspace> frontApps;
        std::shared_ptr<Pasteboard> pasteboard;
        std::shared_ptr<FilePicker> filePicker;
        std::shared_ptr<WorkspaceOpener> workspaceOpener;
    };

    AppContext(MainExecutor& executor, Uses uses);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    MainExecutor& executor() const { return executor_; }
    // The time of day every part reads, the test's own in tests.
    std::chrono::system_clock::time_point wallTime() const { return clock_(); }

    const Published<std::optional<Banner>>& banner() const { return banner_; }
    // Shown even when the same text already shows: it is a new banner.
    void showBanner(std::string text, Tone tone);
    void clearBanner() { banner_.setIfChanged(std::nullopt); }

    BusyKeys& busy() { return busy_; }
    const BusyKeys& busy() const { return busy_; }
    ShutdownGate& shuttingDown() { return shuttingDown_; }
    const ShutdownGate& shuttingDown() const { return shuttingDown_; }

    const std::shared_ptr<SystemNotifier>& notifier() const { return notifier_; }
    // An environment variable of the process; nothing when it is not set.
    std::optional<std::string> variable(const std::string& name) const;
    const EnvironmentLookup& variables() const { return variables_; }
    // The user's Reduce motion and Reduce transparency, read afresh.
    platform::AccessibilityDisplay accessibilityDisplay() const;
    const std::optional<MainBundle>& mainBundle() const { return mainBundle_; }
    std::string appVersionString() const { return qvn::appVersionString(mainBundle_); }
    std::string appDisplayName() const { return qvn::appDisplayName(mainBundle_); }
    // The bundle identifier of the app in front; nothing when there is none.
    std::optional<std::string> frontmostBundleId() const { return frontApps_->frontmostBundleId(); }
    FrontAppWorkspace& frontApps() const { return *frontApps_; }
    // The general pasteboard and the open panel of the file-path hand-off.
    // Whoever awaits the picker holds it until the pick ends.
    Pasteboard& pasteboard() const { return *pasteboard_; }
    const std::shared_ptr<FilePicker>& filePicker() const { return filePicker_; }
    // Reveals files and opens web addresses on the desktop.
    WorkspaceOpener& workspaceOpener() const { return *workspaceOpener_; }

    // The shell, once it is there; until then, and after it cleared itself,
    // requests do nothing.
    void setShell(ShellRequests* shell) { shell_ = shell; }
    ShellRequests& shell() const;

private:
    MainExecutor& executor_;
    std::function<std::chrono::system_clock::time_point()> clock_;
    Published<std::optional<Banner>> banner_;
    BusyKeys busy_;
    ShutdownGate shuttingDown_;
    std::shared_ptr<SystemNotifier> notifier_;
    EnvironmentLookup variables_;
    std::function<platform::AccessibilityDisplay()> accessibilityDisplay_;
    std::optional<MainBundle> mainBundle_;
    std::shared_ptr<FrontAppWorkspace> frontApps_;
    std::shared_ptr<Pasteboard> pasteboard_;
    std::shared_ptr<FilePicker> filePicker_;
    std::shared_ptr<WorkspaceOpener> workspaceOpener_;
    ShellRequests* shell_ = nullptr;
};

} // namespace qvn
