#pragma once
// What a start that ends tells the user where they look: a small window on
// the display the app would have used, in the language it would have run
// in, shown before any of the app exists. A start from a desktop menu has no
// terminal for its log line.

#include "QuorvaneApp/State/InstanceStart.hpp"

#include <QString>

#include <chrono>

namespace qvn {

// The notice's paragraphs in the installed language, a blank line apart.
QString startNoticeText(const StartNotice& notice);

// Shows `notice` until the user closes it or `lifetime` passes. Shows
// nothing where no display is named: the toolkit would end the process
// before the log line's status could be returned.
void showStartNotice(int& argc, char** argv, const StartNotice& notice, std::chrono::milliseconds lifetime);

} // namespace qvn
