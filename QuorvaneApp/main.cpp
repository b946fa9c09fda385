// QuorvaneApp: one app per configuration folder; in it one application
// object, one delegate that owns the state and everything shown, launched
// once the event loop runs.

#include "QuorvaneApp/Shell/AppDelegate.hpp"
#include "QuorvaneApp/Shell/QtExecutor.hpp"
#include "QuorvaneApp/Shell/QtPollerLoop.hpp"
#include "QuorvaneApp/Shell/QuitSignals.hpp"
#include "QuorvaneApp/Shell/StartNoticeWindow.hpp"
#include "QuorvaneApp/State/AppEnvironment.hpp"
#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QuorvaneApp/State/InstanceStart.hpp"
#include "QuorvaneApp/State/LaunchMode.hpp"
#include "QuorvaneApp/Views/Kit/AppLook.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "platform/OpenFileLimit.hpp"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>

#include <chrono>
#include <memory>
#include <utility>

namespace {

// Long enough to read; a start nobody looks at still ends.
constexpr std::chrono::minutes kNoticeLifetime{2};

} // namespace

int main(int argc, char** argv) {
    // Before anything opens a descriptor: the toolkit, the control API and the
    // helper's exchanges share one table for the app's whole run.
    qvn::platform::raiseOpenFileLimit();
    // Before anything reads or writes the folder's state: a second start
    // only brings the running app's dashboard forward. The lock is kept
    // until the process ends.
    const qvn::InstanceStart instance =
        qvn::startInstance(qvn::AppConfig::defaultStoreURL(), qvn::LaunchMode::from(qvn::processEnvironment()),
                           qvn::InstancePatience::from(qvn::processEnvironment()));
    if (instance.exitStatus) {
        if (instance.notice) qvn::showStartNotice(argc, argv, *instance.notice, kNoticeLifetime);
        return *instance.exitStatus;
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The language is chosen once, before any widget exists.
    QTranslator translator;
    qvn::installLaunchTranslation(translator);
    qvn::applyAppLook(application);
    qvn::QtExecutor executor;
    // The stand-ins' state files are watched on this loop: the desktop's own
    // writes are taken in before it sleeps again.
    qvn::AppEnvironment environment = qvn::AppEnvironment::system(
        executor, std::make_shared<qvn::platform::Poller>(std::make_unique<qvn::QtPollerLoop>()));
    // The state goes to the folder this process locked, wherever it is
    // moved: never into one that took its place, where another start could
    // run and resume what this one froze.
    environment.heldFolder = instance.lock->heldFolder();
    qvn::AppDelegate delegate(executor, std::move(environment), {});
    const qvn::QuitSignals quitSignals([&delegate] { delegate.requestQuit(); });
    // Logging out asks the app to end: it gives everything back first.
    QObject::connect(&application, &QGuiApplication::commitDataRequest,
                     [&delegate](QSessionManager&) { delegate.requestQuit(); });
    QTimer::singleShot(0, [&delegate] { delegate.didFinishLaunching(); });
    return QApplication::exec();
}
