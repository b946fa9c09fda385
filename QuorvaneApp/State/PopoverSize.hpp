#pragma once
// The popover's size, fixed when it is made: 340 wide, and as tall as its
// view wants within what the screen leaves below the menu bar.

#include <optional>

namespace qvn {

struct PopoverSize {
    double width = 0;
    double height = 0;

    bool operator==(const PopoverSize&) const = default;
};

// `fittingHeight` is the view's own height; `screenHeight` the visible
// height of the main screen, when there is one.
PopoverSize popoverSize(double fittingHeight, std::optional<double> screenHeight);

} // namespace qvn
