// The Qt shell's tests run inside one QApplication, on the offscreen
// platform unless QT_QPA_PLATFORM names another, so they need no display.
// Its widgets have the app's style and focus mark, so that keys reach them
// and show as in the app.

#include "QuorvaneApp/Views/Kit/AppLook.hpp"
#include "QuorvaneApp/Views/Kit/FocusMark.hpp"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(qvn::appStyle());
    qvn::showFocusMarks(application);
    return RUN_ALL_TESTS();
}
