#include "QuorvaneApp/Views/Dashboard/SheetStacking.hpp"

#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace qvn {
namespace {

// How long a request to minimise a sheet explains the window going: the
// window manager acts on it at once, and one that ignored it must not
// keep a later minimise of the window from taking.
constexpr std::chrono::seconds kRequestLasts{2};

} // namespace

SheetStacking::SheetStacking(QWidget& window, std::function<void()> onScreen)
    : QObject(&window), window_(window), onScreen_(std::move(onScreen)) {
    window.installEventFilter(this);
    if (QWindow* handle = window.windowHandle()) handle->installEventFilter(this);
}

// Children come before their own children, so a confirmation asked from a
// sheet ends above that sheet.
std::vector<QDialog*> SheetStacking::openDialogs() const {
    std::vector<QDialog*> open;
    for (QDialog* dialog : window_.findChildren<QDialog*>()) {
        if (dialog->isWindow() && dialog->isVisible() && dialog->windowModality() != Qt::NonModal) {
            open.push_back(dialog);
        }
    }
    return open;
}

void SheetStacking::bringToFront(bool activate) {
    const std::vector<QDialog*> open = openDialogs();
    for (QDialog* dialog : open) dialog->raise();
    if (activate && !open.empty()) open.back()->activateWindow();
}

bool SheetStacking::windowOnScreen() const {
    const QWindow* handle = window_.windowHandle();
    return window_.isVisible() && handle && handle->isExposed();
}

void SheetStacking::minimiseAsked(WId window) {
    lastAsked_ = Request{window, std::chrono::steady_clock::now()};
    // The window manager's changes came first: the window went, and its
    // dialogs were hidden.
    if (window_.isMinimized() && dialogAskedAlone()) {
        lastAsked_.reset();
        window_.showNormal();
    }
}

bool SheetStacking::dialogAskedAlone() const {
    if (!lastAsked_ || std::chrono::steady_clock::now() - lastAsked_->at > kRequestLasts) return false;
    const auto named = [&](const QDialog* dialog) { return dialog && dialog->internalWinId() == lastAsked_->window; };
    return std::ranges::any_of(openDialogs(), named) ||
           std::ranges::any_of(hidden_, [&](const QPointer<QDialog>& dialog) { return named(dialog.data()); });
}

void SheetStacking::followMinimised() {
    if (window_.isMinimized()) {
        // Taken along with a dialog the user put away on its own: it comes
        // back, and the dialog with it.
        if (dialogAskedAlone()) {
            lastAsked_.reset();
            window_.showNormal();
            return;
        }
        for (QDialog* dialog : openDialogs()) {
            hidden_.emplace_back(dialog);
            dialog->hide();
        }
        return;
    }
    // A window manager that minimised them along with the window left
    // them minimised: they come back shown.
    for (const QPointer<QDialog>& dialog : std::exchange(hidden_, {})) {
        if (dialog) dialog->showNormal();
    }
    for (QDialog* dialog : openDialogs()) {
        if (dialog->isMinimized()) dialog->showNormal();
    }
    bringToFront(window_.isActiveWindow());
}

bool SheetStacking::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::ZOrderChange) bringToFront(false);
        if (event->type() == QEvent::WindowActivate) bringToFront(true);
        if (event->type() == QEvent::WindowStateChange) followMinimised();
    } else if (event->type() == QEvent::Expose && windowOnScreen() && onScreen_) {
        onScreen_();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qvn
