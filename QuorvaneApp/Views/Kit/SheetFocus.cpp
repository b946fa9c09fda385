#include "QuorvaneApp/Views/Kit/SheetFocus.hpp"

#include <QDialog>
#include <QWidget>

namespace qvn {

// After open(): showing a dialog moves the focus to its default button
// when the first widget Tab reaches is another push button.
void openWithFocusOn(QDialog& dialog, QWidget& holder) {
    dialog.open();
    holder.setFocus(Qt::OtherFocusReason);
}

} // namespace qvn
