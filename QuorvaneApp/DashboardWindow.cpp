/*
 * A top-level window that turns Qt's close, state, move and resize events into the owner's
 * callbacks. Each handler deals with the Qt side first and then runs the matching callback, if one
 * was given.
 */
#include "QuorvaneApp/DashboardWindow.hpp"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace qvn {
namespace {

// Calling an empty std::function throws, so callbacks the owner left unset are skipped here.
void call(const std::function<void()>& event) {
    if (event) event();
}

} // namespace

DashboardWindow::DashboardWindow(QWidget* content, const QString& title, Events events)
    : QWidget(nullptr, Qt::Window), events_(std::move(events)) {
    setObjectName("dashboard");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes this window the parent of content, which is then destroyed along with it.
    layout->addWidget(content);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void DashboardWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides it: the next show reuses this window.
    event->accept();
    // Runs while the window is still visible: Qt hides it only after this handler has returned.
    call(events_.closed);
}

void DashboardWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // The event carries the old state, while isMinimized() already gives the new one. Going from
    // minimised to maximised therefore counts as restored, and going from normal to maximised
    // reports nothing.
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
