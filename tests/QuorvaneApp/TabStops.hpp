#pragma once
// The keyboard's stops in a window as a user sees them: Tab pressed round
// the window once, a grab of it at each stop (kept under
// build/test-output/ for a reviewer), and the stops whose surroundings look
// the same whether or not they have the focus.

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace qvn::testing {

struct TabStops {
    // What Tab reached, in order: each stop's accessible name, else its
    // object name, else its class.
    std::vector<std::string> names;
    // Of those, the ones drawn without a mark of the focus.
    std::vector<std::string> unmarked;
};

// Presses Tab in the active `window` until the focus comes back to the
// first stop (or stays put), running `settle` after each press; the grabs
// are saved as "<grabs>-<stop>.png".
TabStops tabRound(QWidget& window, const std::function<void()>& settle, const std::string& grabs);

} // namespace qvn::testing
