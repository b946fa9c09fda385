/*
 * Shows the dashboard window, builds it together with its placement on the first show, and passes
 * window events on to the visible flag in the state and to delayed frame saves. Later shows reuse
 * both objects and bring the saved frame back first. A caller that needs to know whether the
 * window really came forward waits in a coroutine, which checks the front again on each wake until
 * a deadline. Saving, zooming, pinning and restoring do nothing before the first show.
 */
#include "QuorvaneApp/Shell/DashboardController.hpp"

#include "QuorvaneApp/Shell/DashboardZoomKeys.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "QVNCore/Async/WaitList.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <utility>

namespace qvn {

DashboardController::DashboardController(MainExecutor& executor, AppState& state,
                                         DashboardPlacement::Framing framing, WindowFraming sheetFraming, Front front)
    : executor_(executor),
      state_(state),
      framing_(std::move(framing)),
      sheetFraming_(std::move(sheetFraming)),
      front_(std::move(front)) {}

DashboardController::~DashboardController() {
    // The application object may be gone already, and the filter exists only after
    // listenForZoomKeys.
    if (QCoreApplication::instance() && zoomKeys_) QCoreApplication::instance()->removeEventFilter(zoomKeys_.get());
}

void DashboardController::show(bool activate, std::optional<QSize> size) {
    if (window_) {
        // window_ and placement_ are set together in make(), which ends with its own restoreFrame,
        // so both branches leave a placed window.
        placement_->restoreFrame();
    } else {
        make();
    }
    // After the restore, so that a size asked for wins over the saved one.
    if (size) window_->resize(*size);
    placement_->applyPin();
    if (window_->isMinimized()) window_->showNormal();
    state_.dashboard().setDashboardVisible(true);
    // Set before show(), which reads it to decide whether the window takes activation.
    window_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    window_->show();
    window_->raise();
    // Qt asks as the app itself, which window managers turn down for a
    // window on another desktop.
    if (activate && !(front_.bring && front_.bring(*window_))) window_->activateWindow();
}

Task<bool> DashboardController::bringForward(std::chrono::milliseconds within) {
    show(true);
    // arrival is static and gets a lifetime reference instead of `this`, so the controller may go
    // while the coroutine is suspended.
    return arrival(lifetime_.ref(*this), executor_, within);
}

// Woken by every change the window manager makes that may bear on it, and
// once more when the time is up.
Task<bool> DashboardController::arrival(LifetimeRef<DashboardController> self, MainExecutor& executor,
                                        std::chrono::milliseconds within) {
    const auto deadline = executor.now() + within;
    const auto changed = std::make_shared<WaitList>(executor);
    // Held weakly: a timer or watch that fires after the coroutine has ended finds no list and
    // does nothing.
    const auto wake = [weak = std::weak_ptr<WaitList>(changed)] {
        if (const auto list = weak.lock()) list->wakeAll();
    };
    FrostObserver watch;
    if (const auto controller = self.lock()) {
        // Without inFront there is nothing to wait for. With it, watch must be set too, as it is
        // called unchecked.
        if (!controller->front_.inFront) co_return true;
        watch = controller->front_.watch(*controller->window_, wake);
    }
    // Without this wake a window that never changes would keep the coroutine waiting past the
    // deadline.
    executor.postAfter(within, wake);
    for (;;) {
        // The window is checked before the clock, so one that is in front at the very wake that
        // ends the time still gives true.
        if (const auto controller = self.lock()) {
            if (controller->front_.inFront(*controller->window_)) co_return true;
        } else {
            co_return false;
        }
        if (executor.now() >= deadline) co_return false;
        co_await changed->wait();
    }
}

// Centred at the minimum size unless the saved frame comes back.
void DashboardController::make() {
    const auto scheduleSave = [this] {
        // The window can report moves and resizes before placement_ is assigned below.
        if (placement_) placement_->scheduleFrameSave();
    };
    DashboardWindow::Events events;
    events.closed = [this, scheduleSave] {
        state_.dashboard().setDashboardVisible(false);
        // Finds the window hidden and saves nothing unless it is shown again
        // before it runs.
        scheduleSave();
    };
    events.minimised = [this] { state_.dashboard().setDashboardVisible(false); };
    events.restored = [this] { state_.dashboard().setDashboardVisible(true); };
    events.moved = scheduleSave;
    events.resized = scheduleSave;
    DashboardTitleButtons titleButtons;
    titleButtons.reduceTransparency = [this] {
        return state_.context().accessibilityDisplay().reduceTransparency;
    };
    window_ = std::make_unique<DashboardWindow>(
        new DashboardView(state_.dashboard(), state_.session(), dashboardContent(state_), sheetFraming_),
        QString::fromStdString(state_.context().appDisplayName()), std::move(events), std::move(titleButtons));
    placement_ = std::make_unique<DashboardPlacement>(*window_, state_.session(), executor_, framing_);
    // The native window first: the window manager's frame is watched on it.
    window_->winId();
    window_->resize(DashboardWindow::kMinimumWidth, DashboardWindow::kMinimumHeight);
    // On an available area of 1920 × 1040 at the origin, a 640 × 600 frame lands at (640, 220).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    // Comes last: when it finds no usable frame, the centred one stands.
    placement_->restoreFrame();
}

void DashboardController::saveFrame() {
    if (placement_) placement_->saveFrame();
}

void DashboardController::zoom(double factor) {
    if (placement_) placement_->zoom(factor);
}

void DashboardController::applyPin() {
    if (placement_) placement_->applyPin();
}

void DashboardController::restoreIfMinimised() {
    if (window_ && window_->isMinimized()) window_->showNormal();
}

void DashboardController::listenForZoomKeys() {
    // The window is looked up at each key event, so this may be called before the first show.
    zoomKeys_ = std::make_unique<DashboardZoomKeys>([this]() -> QWidget* { return window_.get(); },
                                                    [this](double factor) { zoom(factor); });
    QCoreApplication::instance()->installEventFilter(zoomKeys_.get());
}

} // namespace qvn
