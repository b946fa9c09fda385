#include "QuorvaneApp/Shell/DashboardWindow.hpp"

#include "QuorvaneApp/Views/Kit/GlassTrafficLights.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace qvn {
namespace {

void call(const std::function<void()>& event) {
    if (event) event();
}

} // namespace

DashboardWindow::DashboardWindow(QWidget* content, const QString& title, Events events,
                                 DashboardTitleButtons titleButtons)
    : QWidget(nullptr, Qt::Window), events_(std::move(events)), titleButtons_(std::move(titleButtons)) {
    setObjectName("dashboard");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The content holds the focus when the window first shows, so that no
    // button does: Space presses nothing until Tab reaches one.
    content->setFocus(Qt::OtherFocusReason);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    if (titleButtons_.systemGlass) hostGlassButtons();
}

// The actions hold the window weakly: a click that outlives it does nothing.
void DashboardWindow::hostGlassButtons() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const QPointer<DashboardWindow> window(this);
    GlassTrafficLights::Actions actions;
    actions.close = [window] {
        if (window) window->close();
    };
    actions.minimize = [window] {
        if (window) window->showMinimized();
    };
    actions.zoom = [window] {
        if (!window) return;
        if (window->isFullScreen()) {
            window->showNormal();
        } else {
            window->showFullScreen();
        }
    };
    glassButtons_ = new GlassTrafficLights(std::move(actions), this);
    glassButtons_->move(0, 0);
    glassButtons_->raise();
    refreshGlassButtons();
}

// The buttons are a kit root of their own: the title band sets no low
// motion.
void DashboardWindow::refreshGlassButtons() {
    if (!glassButtons_) return;
    const bool reduceTransparency = titleButtons_.reduceTransparency && titleButtons_.reduceTransparency();
    const KitEnvironment environment{false, reduceTransparency, titleButtons_.systemGlass, false};
    if (environment != kitEnvironment(*glassButtons_)) setKitEnvironment(*glassButtons_, environment);
}

void DashboardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshGlassButtons();
}

void DashboardWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides it: the next show reuses this window.
    event->accept();
    call(events_.closed);
}

void DashboardWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) refreshGlassButtons();
    if (event->type() != QEvent::WindowStateChange) return;
    const bool wasMinimised = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimised) call(events_.minimised);
    if (!isMinimized() && wasMinimised) call(events_.restored);
}

void DashboardWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    call(events_.moved);
}

void DashboardWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    call(events_.resized);
}

} // namespace qvn
