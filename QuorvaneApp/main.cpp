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
#include "QuorvaneApp/State/InstanceLock.hpp"
#include "QuorvaneApp/State/InstanceStart.hpp"
#include "QuorvaneApp/State/LaunchMode.hpp"
#include "QuorvaneApp/State/ProcessEnd.hpp"
#include "QuorvaneApp/Views/Kit/AppLook.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QVNCore/Async/WorkerPool.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "platform/OpenFileLimit.hpp"

#include <QApplication>
#include <QObject>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <chrono>
#include <memory>
#include <utility>

namespace {

// Long enough to read; a start nobody looks at still ends.
constexpr std::chrono::minutes kNoticeLifetime{2};

// How long the end waits for worker jobs still in hand. By then the quit
// sequence has given everything back and the windows are gone, so a job
// still running is a stalled exchange or child that nobody waits for.
constexpr std::chrono::seconds kBackgroundPatience{2};

// The delegate and everything it shows and owns, run until the quit
// sequence leaves the event loop; all of it is gone on return, while the
// executor it posted to stays open.
int runDelegate(QApplication& application, qvn::QtExecutor& executor, qvn::InstanceLock& lock) {
    // The stand-ins' state files are watched on this loop: the desktop's own
    // writes are taken in before it sleeps again.
    qvn::AppEnvironment environment = qvn::AppEnvironment::system(
        executor, std::make_shared<qvn::platform::Poller>(std::make_unique<qvn::QtPollerLoop>()));
    // The state goes to the folder this process locked, wherever it is
    // moved: never into one that took its place, where another start could
    // run and resume what this one froze.
    environment.heldFolder = lock.heldFolder();
    qvn::AppDelegate::Options options;
    options.tellControlAPI = [&lock](qvn::LockHolder::ControlAPI state) { lock.tellControlAPI(state); };
    qvn::AppDelegate delegate(executor, std::move(environment), std::move(options));
    const qvn::QuitSignals quitSignals([&delegate] { delegate.requestQuit(); });
    // Ends the two connections below with the delegate.
    const QObject scope;
    // Logging out asks the app to end: it gives everything back first.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &scope,
                     [&delegate](QSessionManager&) { delegate.requestQuit(); });
    QTimer::singleShot(0, &scope, [&delegate] { delegate.didFinishLaunching(); });
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    // Before anything opens a descriptor: the toolkit, the control API and the
    // helper's exchanges share one table for the app's whole run.
    qvn::platform::raiseOpenFileLimit();
    // Before anything reads or writes the folder's state: a second start
    // only brings the running app's dashboard forward. The lock is kept
    // until the process ends.
    qvn::InstanceStart instance =
        qvn::startInstance(qvn::AppConfig::defaultStoreURL(), qvn::LaunchMode::from(qvn::processEnvironment()),
                           qvn::InstancePatience::from(qvn::processEnvironment()));
    if (instance.exitStatus) {
        if (instance.notice) qvn::showStartNotice(argc, argv, *instance.notice, kNoticeLifetime);
        return qvn::statusAfterStopping(qvn::WorkerPool::shared(), *instance.exitStatus, kBackgroundPatience);
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The language is chosen once, before any widget exists.
    QTranslator translator;
    qvn::installLaunchTranslation(translator);
    qvn::applyAppLook(application);
    qvn::QtExecutor executor;
    // Gone with the app, if the user has not closed it by then.
    const std::unique_ptr<QWidget> notice = instance.notice ? qvn::openStartNotice(*instance.notice) : nullptr;
    const int status = runDelegate(application, executor, *instance.lock);
    // Before the statics go, no worker job may run any more. A job that
    // ends now posts its result to the executor, still open, which drops it
    // here on the main thread when it goes.
    return qvn::statusAfterStopping(qvn::WorkerPool::shared(), status, kBackgroundPatience);
}
