#pragma once
// What a start tells the user where they look: a small window on the
// display the app uses, in its language. A start that ends shows it before
// any of the app exists; one that runs with a weaker one-app lock shows it
// beside the app. A start from a desktop menu has no terminal for its log
// line.

#include "QuorvaneApp/State/InstanceStart.hpp"

#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

namespace qvn {

// The notice's paragraphs in the installed language, a blank line apart.
QString startNoticeText(const StartNotice& notice);

// Shows `notice` until the user closes it or `lifetime` passes. Shows
// nothing where no display is named: the toolkit would end the process
// before the log line's status could be returned.
void showStartNotice(int& argc, char** argv, const StartNotice& notice, std::chrono::milliseconds lifetime);

// Shows `notice` beside the app that runs, without waiting for the user:
// the window stays until they close it or the returned owner goes. Needs
// the app's QApplication.
std::unique_ptr<QWidget> openStartNotice(const StartNotice& notice);

} // namespace qvn
