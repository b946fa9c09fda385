#include "TabStops.hpp"

#include "QuorvaneApp/Views/Kit/FocusMark.hpp"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qvn::testing {
namespace {

constexpr int kMostStops = 80;
// A colour channel moved by more than this is a change a user sees.
constexpr int kVisibleChange = 40;

std::string nameOf(const QWidget& widget) {
    if (!widget.accessibleName().isEmpty()) return widget.accessibleName().toStdString();
    if (!widget.objectName().isEmpty()) return widget.objectName().toStdString();
    return widget.metaObject()->className();
}

bool visiblyDifferent(QRgb one, QRgb other) {
    return std::abs(qRed(one) - qRed(other)) > kVisibleChange ||
           std::abs(qGreen(one) - qGreen(other)) > kVisibleChange ||
           std::abs(qBlue(one) - qBlue(other)) > kVisibleChange;
}

// The pixels round `control` (in the window's coordinates) that differ
// between the two grabs, against half the length round it: a mark drawn
// round at least half of it.
bool markedRound(const QRect& control, const QImage& focused, const QImage& unfocused) {
    const QRect outer = control.adjusted(-kFocusMarkReach, -kFocusMarkReach, kFocusMarkReach, kFocusMarkReach);
    const QRegion band = QRegion(outer) - QRegion(control);
    int changed = 0;
    for (const QRect& part : band) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                if (!focused.valid(x, y) || !unfocused.valid(x, y)) continue;
                if (visiblyDifferent(focused.pixel(x, y), unfocused.pixel(x, y))) ++changed;
            }
        }
    }
    return changed >= control.width() + control.height();
}

} // namespace

TabStops tabRound(QWidget& window, const std::function<void()>& settle, const std::string& grabs) {
    std::vector<QPointer<QWidget>> stops;
    std::vector<QRect> places;
    std::vector<QImage> shots;
    std::filesystem::create_directories(QVN_TEST_OUTPUT_DIR);
    for (int press = 0; press < kMostStops; ++press) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        settle();
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (!stops.empty() && (focus == stops.front() || focus == stops.back()))) break;
        stops.emplace_back(focus);
        places.emplace_back(focus->mapTo(&window, QPoint(0, 0)), focus->size());
        shots.push_back(window.grab().toImage());
        shots.back().save(QString::fromStdString(std::string(QVN_TEST_OUTPUT_DIR "/") + grabs + "-" +
                                                 std::to_string(shots.size()) + ".png"));
    }
    TabStops seen;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const std::string name = stops[i] ? nameOf(*stops[i]) : "(gone)";
        seen.names.push_back(name);
        // Beside the grab at the next stop, where this one has no focus.
        if (stops.size() < 2 || !markedRound(places[i], shots[i], shots[(i + 1) % shots.size()])) {
            seen.unmarked.push_back(name);
        }
    }
    return seen;
}

} // namespace qvn::testing
