#pragma once
// The dashboard window, made on its first show and kept: its placement (the
// saved frame, the pin, zoom), whether the dashboard counts as visible, and
// the keys that zoom it. Main thread only.

#include "QuorvaneApp/Shell/DashboardPlacement.hpp"
#include "QuorvaneApp/Shell/DashboardWindow.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"
#include "QVNCore/Async/MainExecutor.hpp"

#include <QObject>
#include <QSize>

#include <memory>
#include <optional>

namespace qvn {

class DashboardController {
public:
    // The state outlives the controller. `framing` reads the window's frame
    // and `sheetFraming` those of its sheets.
    DashboardController(MainExecutor& executor, AppState& state, DashboardPlacement::Framing framing = {},
                        WindowFraming sheetFraming = {});
    ~DashboardController();
    DashboardController(const DashboardController&) = delete;
    DashboardController& operator=(const DashboardController&) = delete;

    // `size` is the content size; none keeps the window's own.
    void show(bool activate, std::optional<QSize> size = std::nullopt);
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

    MainExecutor& executor_;
    AppState& state_;
    DashboardPlacement::Framing framing_;
    WindowFraming sheetFraming_;
    std::unique_ptr<DashboardWindow> window_;
    std::unique_ptr<DashboardPlacement> placement_;
    std::unique_ptr<QObject> zoomKeys_;
};

} // namespace qvn
