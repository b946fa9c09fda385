#pragma once
// Where the keyboard goes when a sheet or a dialog opens. Buttons take the
// focus from Tab only (the app's style), and a window that opens gives it
// to its focus widget when it has one, else to the first widget Tab
// reaches: a button, which the first Space would press. So the opener
// names the holder: the field the caret goes to, or the content itself,
// which takes no key of its own, so that Space presses nothing and only
// Return (the default) and Escape act until the user tabs to a button.

class QDialog;
class QWidget;

namespace qvn {

// Opens `dialog` without a nested event loop, `holder` (inside it) with
// the focus.
void openWithFocusOn(QDialog& dialog, QWidget& holder);

} // namespace qvn
