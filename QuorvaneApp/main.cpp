// QuorvaneApp: one application object, one delegate that owns the state and
// everything shown, launched once the event loop runs.

#include "QuorvaneApp/AppDelegate.hpp"
#include "QuorvaneApp/QtExecutor.hpp"
#include "QuorvaneApp/QuitSignals.hpp"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qvn::QtExecutor executor;
    qvn::AppDelegate delegate(executor, qvn::AppEnvironment::system(executor), {});
    const qvn::QuitSignals quitSignals([&delegate] { delegate.requestQuit(); });
    // Logging out asks the app to end: it gives everything back first.
    QObject::connect(&application, &QGuiApplication::commitDataRequest,
                     [&delegate](QSessionManager&) { delegate.requestQuit(); });
    QTimer::singleShot(0, [&delegate] { delegate.didFinishLaunching(); });
    return QApplication::exec();
}
