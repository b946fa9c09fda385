#pragma once
// Where the keyboard is: a cream ring just outside the control that has the
// focus, apart from it by a gap, so it shows on any fill (an amber button,
// a glass field, a switch, a chip) and in any language. Buttons take the
// focus from Tab only, so a ring on a button is where Space goes. One ring
// follows the focus from control to control in every window, and goes while
// no control has it (the window inactive, the focus held by a sheet's
// content). It costs nothing while the focus stays where it is.

class QApplication;
class QWidget;

namespace qvn {

// Width of the gap and the line, together: how far the ring reaches outside.
inline constexpr int kFocusMarkReach = 3;

// From now on the ring follows the focus in every window of `application`,
// which owns what this makes.
void showFocusMarks(QApplication& application);

// A control that shows the ring while it has the focus: a button, a slider,
// a field, or a scrolled pane (whose arrows then scroll it); never a
// container that only holds the focus for its window.
bool showsFocusMark(const QWidget& widget);

} // namespace qvn
