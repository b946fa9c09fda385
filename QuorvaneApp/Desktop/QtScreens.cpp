/*
 * Lists Qt's screens as full and available frames, both turned y-up against the height of the
 * primary screen.
 */
#include "QuorvaneApp/Desktop/QtScreens.hpp"

#include "QVNCore/Services/FrostGeometry.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace qvn {

Rect yUpFrame(const QRect& frame, double primaryHeight) {
    // Turning y over is the same in both directions.
    return FrostGeometry::appKitFrame(
        {double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())}, primaryHeight);
}

std::vector<FrostScreen> QtScreens::screens() const {
    std::vector<FrostScreen> result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return result;
    // Qt lists the primary screen first. Its height serves for every screen: with 1080, a 900 high
    // screen below it at y 1080 gets y 1080 − 1980 = −900.
    const double primaryHeight = screens.front()->geometry().height();
    for (const QScreen* screen : screens) {
        result.push_back({yUpFrame(screen->geometry(), primaryHeight), yUpFrame(screen->availableGeometry(), primaryHeight)});
    }
    return result;
}

} // namespace qvn
