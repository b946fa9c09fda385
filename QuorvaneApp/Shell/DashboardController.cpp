#include "QuorvaneApp/Shell/DashboardController.hpp"

#include "QuorvaneApp/Shell/DashboardZoomKeys.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <utility>

namespace qvn {

DashboardController::DashboardController(MainExecutor& executor, AppState& state,
                                         DashboardPlacement::Framing framing, WindowFraming sheetFraming)
    : executor_(executor), state_(state), framing_(std::move(framing)), sheetFraming_(std::move(sheetFraming)) {}

DashboardController::~DashboardController() {
    if (QCoreApplication::instance() && zoomKeys_) QCoreApplication::instance()->removeEventFilter(zoomKeys_.get());
}

void DashboardController::show(bool activate, std::optional<QSize> size) {
    if (window_) {
        placement_->restoreFrame();
    } else {
        make();
    }
    if (size) window_->resize(*size);
    placement_->applyPin();
    if (window_->isMinimized()) window_->showNormal();
    state_.dashboard().setDashboardVisible(true);
    window_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    window_->show();
    window_->raise();
    if (activate) window_->activateWindow();
}

// Centred at the minimum size unless the saved frame comes back.
void DashboardController::make() {
    const auto scheduleSave = [this] {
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
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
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
    zoomKeys_ = std::make_unique<DashboardZoomKeys>([this]() -> QWidget* { return window_.get(); },
                                                    [this](double factor) { zoom(factor); });
    QCoreApplication::instance()->installEventFilter(zoomKeys_.get());
}

} // namespace qvn
