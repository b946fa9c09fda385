/*
 * Accepts the ShortcutOverride so that Qt delivers Ctrl+Q as a plain key press, and quits on that
 * press.
 */
#include "QuorvaneApp/Shell/QuitKey.hpp"

#include <QKeyEvent>

namespace qvn {

bool QuitKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must match exactly: Ctrl+Shift+Q passes through.
        if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
            if (event->type() == QEvent::KeyPress) quit_();
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qvn
