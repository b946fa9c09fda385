#pragma once
// The dashboard window, made on its first show and kept: its placement (the
// saved frame, the pin, zoom), whether the dashboard counts as visible, the
// keys that zoom it, and its coming to the user when it is shown with
// activation, whichever desktop it was on. Main thread only.

#include "QuorvaneApp/Shell/DashboardPlacement.hpp"
#include "QuorvaneApp/Shell/DashboardWindow.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"
#include "QuorvaneApp/State/Frost/FrostWorkspace.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"

#include <QObject>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qvn {

class DashboardController {
public:
    // How the window comes to the user where a window manager has the last
    // word; Qt's own activation when empty.
    struct Front {
        // Asks for the shown window in front of the user, on the desktop
        // the user is on; false when there is nobody to ask.
        std::function<bool(QWidget& window)> bring;
        // Whether the server shows it so now.
        std::function<bool(QWidget& window)> inFront;
        // `changed` runs on each change that may bear on that.
        std::function<FrostObserver(QWidget& window, std::function<void()> changed)> watch;
    };

    // The state outlives the controller. `framing` reads the window's frame
    // and `sheetFraming` those of its sheets.
    DashboardController(MainExecutor& executor, AppState& state, DashboardPlacement::Framing framing = {},
                        WindowFraming sheetFraming = {}, Front front = {});
    ~DashboardController();
    DashboardController(const DashboardController&) = delete;
    DashboardController& operator=(const DashboardController&) = delete;

    // `size` is the content size; none keeps the window's own.
    void show(bool activate, std::optional<QSize> size = std::nullopt);
    // Shows it with activation at once; true once the server shows it in
    // front of the user, false when that has not happened `within` (or the
    // controller went meanwhile). Without a window manager's say, Qt's
    // showing is taken for it.
    Task<bool> bringForward(std::chrono::milliseconds within);
    // The frame into the configuration now, while it is shown.
    void saveFrame();
    void zoom(double factor);
    // The pin as the configuration has it now.
    void applyPin();
    // The application turned active: a minimised window comes back.
    void restoreIfMinimised();
    // From now on the zoom keys work wherever the window is active.
    void listenForZoomKeys();
    // Null until the first show.
    DashboardWindow* window() { return window_.get(); }

private:
    void make();
    static Task<bool> arrival(LifetimeRef<DashboardController> self, MainExecutor& executor,
                              std::chrono::milliseconds within);

    MainExecutor& executor_;
    AppState& state_;
    DashboardPlacement::Framing framing_;
    WindowFraming sheetFraming_;
    std::unique_ptr<DashboardWindow> window_;
    std::unique_ptr<DashboardPlacement> placement_;
    std::unique_ptr<QObject> zoomKeys_;
    Front front_;
    Lifetime lifetime_;
};

} // namespace qvn
