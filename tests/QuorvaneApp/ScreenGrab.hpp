#pragma once
// Looking at a real X server's screen as a user would, for the tests that
// run the bundle under xvfb-run: grabs of the root window, kept under
// build/test-output/ for a reviewer.

#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <string>

namespace qvn::testing {

// The dashboard window's size at its first show.
constexpr QSize kDashboardSize(640, 600);

// Grabs the whole screen and saves it as `fileName` in the output folder.
QImage grabScreen(const std::string& fileName);
// Grabs until `holds` is true of a grab (only a hang runs out of time); the
// last.
QImage grabUntil(const std::string& fileName, const std::function<bool(const QImage&)>& holds);

// The status strip's width, from the right edge along its top row.
int stripWidth(const QImage& image);
// The box of everything drawn below the strip's rows.
QRect drawnBelowStrip(const QImage& image);

} // namespace qvn::testing
