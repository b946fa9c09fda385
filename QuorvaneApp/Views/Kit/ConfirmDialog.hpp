#pragma once
// The one confirmation every view asks with: window-modal on the window it
// is given (the dashboard, never a popup), opened without a nested event
// loop. Its title stands again as a bold first line, since a window manager
// may not show a dialog's title; every text is plain, so a name is never
// read as markup. One button in the destructive role carries the caller's
// title, "Cancel" the cancel role; Return, Escape and closing count as
// Cancel, and Space presses nothing until the user tabs to a button.
// Either choice closes it, and only the destructive one calls `confirmed`,
// once.

#include <QDialog>

#include <functional>

class QPushButton;

namespace qvn {

class ConfirmDialog final : public QDialog {
public:
    // Texts are finished: callers translate them. The dialog deletes itself
    // once closed.
    static ConfirmDialog* open(QWidget& window, const QString& title, const QString& message,
                               const QString& destructiveTitle, std::function<void()> confirmed);

    QPushButton* destructiveButton() const { return destructive_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    ConfirmDialog(QWidget& window, const QString& title, const QString& message, const QString& destructiveTitle,
                  std::function<void()> confirmed);

    QPushButton* destructive_;
    QPushButton* cancel_;
};

} // namespace qvn
