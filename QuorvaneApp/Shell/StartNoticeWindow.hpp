#pragma once
// What a start that ends tells the user where they look: a small window on
// the display the app would have used, shown before any of the app exists.
// A start from a desktop menu has no terminal for its log line.

#include "QuorvaneApp/State/InstanceStart.hpp"

#include <chrono>

namespace qvn {

// Shows `notice` until the user closes it or `lifetime` passes. Shows
// nothing where no display is named: the toolkit would end the process
// before the log line's status could be returned.
void showStartNotice(int& argc, char** argv, const StartNotice& notice, std::chrono::milliseconds lifetime);

} // namespace qvn
