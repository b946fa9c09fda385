// The yardstick for the app's launch and idle figures: a Qt Widgets app that
// shows one label and does nothing else. It prints "ready" once its event
// loop runs, as the app answers its first request once its loop runs.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel label("Quorvane");
    label.show();
    QTimer::singleShot(0, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    return QApplication::exec();
}
