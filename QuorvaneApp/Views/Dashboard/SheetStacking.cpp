#include "QuorvaneApp/Views/Dashboard/SheetStacking.hpp"

#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace qvn {

SheetStacking::SheetStacking(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

// Children come before their own children, so a confirmation asked from a
// sheet ends above that sheet.
void SheetStacking::bringToFront(bool activate) {
    QDialog* newest = nullptr;
    for (QDialog* dialog : window_.findChildren<QDialog*>()) {
        if (!dialog->isWindow() || !dialog->isVisible() || dialog->windowModality() == Qt::NonModal) continue;
        dialog->raise();
        newest = dialog;
    }
    if (activate && newest) newest->activateWindow();
}

bool SheetStacking::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::ZOrderChange) bringToFront(false);
        if (event->type() == QEvent::WindowActivate) bringToFront(true);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qvn
