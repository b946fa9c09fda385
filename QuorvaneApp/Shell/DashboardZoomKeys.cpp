/*
 * Filters key events for the whole application and turns those that mean zoom into a factor for
 * the callback. An event passes three tests: the dashboard is the active window, the key has a
 * code, and DashboardZoom::command accepts that code with the modifiers. Failing one, it goes on
 * untouched.
 */
#include "QuorvaneApp/Shell/DashboardZoomKeys.hpp"

#include "QVNCore/Services/DashboardZoom.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace qvn {

DashboardZoomKeys::DashboardZoomKeys(std::function<QWidget*()> dashboard, std::function<void(double factor)> zoom)
    : dashboard_(std::move(dashboard)), zoom_(std::move(zoom)) {}

std::optional<std::uint16_t> DashboardZoomKeys::keyCode(const QKeyEvent& key) {
    using namespace DashboardZoom;
    const bool keypad = key.modifiers() & Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Equal:
        return keypad ? std::nullopt : std::optional<std::uint16_t>(equalsKey);
    case Qt::Key_Plus:
        // Plus typed on the main block shares the code of =, so Ctrl with either gives the same
        // command.
        return keypad ? keypadPlusKey : equalsKey;
    case Qt::Key_Minus:
        return keypad ? keypadMinusKey : minusKey;
    default:
        return std::nullopt;
    }
}

std::optional<double> DashboardZoomKeys::factorFor(const QKeyEvent& key) const {
    const QWidget* window = dashboard_();
    // A dialog or other window of the application that is active keeps its own keys.
    if (!window || !window->isVisible() || QApplication::activeWindow() != window) return std::nullopt;
    const std::optional<std::uint16_t> code = keyCode(key);
    if (!code) return std::nullopt;
    const std::optional<DashboardZoomCommand> command = DashboardZoom::command(
        *code, key.modifiers() & Qt::ControlModifier, key.modifiers() & Qt::AltModifier);
    if (!command) return std::nullopt;
    return *command == DashboardZoomCommand::grow ? DashboardZoom::in : DashboardZoom::out;
}

bool DashboardZoomKeys::eventFilter(QObject* watched, QEvent* event) {
    // Claiming the shortcut first keeps a menu shortcut from taking the press.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const std::optional<double> factor = factorFor(*static_cast<QKeyEvent*>(event));
    if (!factor) return QObject::eventFilter(watched, event);
    // One press can arrive twice, as ShortcutOverride and then as KeyPress. Both are consumed, but
    // zooming on the second alone keeps it to one step.
    if (event->type() == QEvent::KeyPress) zoom_(*factor);
    event->accept();
    return true;
}

} // namespace qvn
