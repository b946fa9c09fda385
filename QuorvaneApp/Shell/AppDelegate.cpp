#include "QuorvaneApp/Shell/AppDelegate.hpp"

#include "QuorvaneApp/Views/Challenge/QtChallengePresenter.hpp"
#include "QuorvaneApp/Views/Frost/QtFrostSurfaces.hpp"
#include "QuorvaneApp/Desktop/QtFilePicker.hpp"
#include "QuorvaneApp/Desktop/QtWorkspaceOpener.hpp"
#include "QuorvaneApp/Desktop/QtPasteboard.hpp"
#include "QuorvaneApp/Desktop/QtScreens.hpp"
#include "QuorvaneApp/Shell/QuitKey.hpp"
#include "QuorvaneApp/Views/Dashboard/SheetStacking.hpp"
#include "QuorvaneApp/State/Frost/FrostOverlayController.hpp"
#include "QuorvaneApp/State/Frost/PlatformFrostWorkspace.hpp"
#include "QuorvaneApp/State/ProcessEnd.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "QVNCore/Support/Log.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSize>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace qvn {
namespace {

std::optional<std::filesystem::path> resourcesOf(const std::optional<MainBundle>& bundle) {
    if (!bundle) return std::nullopt;
    return bundle->resourcesFolder();
}

// The refresh `start` makes of the state, while the state lives.
std::optional<Task<void>> refreshOf(const std::weak_ptr<AppState>& weak,
                                    const std::function<Task<void>(AppState&)>& start) {
    const auto state = weak.lock();
    if (!state) return std::nullopt;
    return start(*state);
}

// Holds the state across no wait: the state is the delegate's and ends
// with it, on the main thread (it owns windows); a wait that outlived it
// would end it on the worker thread that dropped the wait. Each refresh
// outlives its own part safely.
Task<void> refreshOnActivation(std::weak_ptr<AppState> weak) {
    const std::array<std::function<Task<void>(AppState&)>, 3> steps{
        [](AppState& state) { return state.session().refreshHelperStatus(); },
        [](AppState& state) { return state.session().refreshPower(); },
        [](AppState& state) { return state.dashboard().refreshVisibleTab(); },
    };
    for (const auto& step : steps) {
        if (auto refresh = refreshOf(weak, step)) co_await std::move(*refresh);
    }
}

Task<void> installHeadless(std::weak_ptr<AppState> weak, std::function<void(int)> exitProcess) {
    const auto state = weak.lock();
    if (!state) co_return;
    const bool installed = co_await state->session().installHelper();
    logLine(installed ? "[QVN] helper install ok" : "[QVN] helper install failed");
    exitProcess(installed ? 0 : 1);
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// On X11 the ice follows other apps' windows, their stacking and the
// desktops; elsewhere (offscreen, Wayland) there is no window list to read,
// so nothing is iced.
FrostOverlayController::World frostWorld(MainExecutor& executor, const std::shared_ptr<X11Desktop>& desktop,
                                         const platform::Workspace& workspace) {
    if (!desktop) {
        return {std::make_shared<MissingWindowList>(), std::make_shared<ScriptedScreens>(),
                std::make_shared<PlatformFrostWorkspace>(executor, workspace), std::make_shared<QtFrostSurfaceFactory>(false)};
    }
    const auto changes = [weak = std::weak_ptr<X11Desktop>(desktop)](auto observe) {
        return [weak, observe](std::function<void()> changed) -> FrostObserver {
            const auto live = weak.lock();
            return live ? (live.get()->*observe)(std::move(changed)) : nullptr;
        };
    };
    auto surfaces = std::make_shared<QtFrostSurfaceFactory>(desktop->compositing());
    surfaces->setOnTop([weak = std::weak_ptr<X11Desktop>(desktop)](QWidget& window) {
        const auto live = weak.lock();
        return live && live->onTop(static_cast<xcb_window_t>(window.winId()));
    });
    return {desktop, std::make_shared<QtScreens>(),
            std::make_shared<PlatformFrostWorkspace>(executor, workspace,
                                                     changes(&X11Desktop::observeSpaceChange),
                                                     changes(&X11Desktop::observeStackChange)),
            std::move(surfaces)};
}

// On every desktop and activated for the user, where there is an X server.
ChallengePanel::Desktop challengeDesktop(const std::shared_ptr<X11Desktop>& desktop) {
    if (!desktop) return {};
    const auto native = [](QWidget& window) { return static_cast<xcb_window_t>(window.winId()); };
    return {[desktop, native](QWidget& window) { desktop->showOnEveryDesktop(native(window)); },
            [desktop, native](QWidget& window) { desktop->activateForUser(native(window)); }};
}

// The dashboard comes to the user through the window manager where there is
// one, and what it did is read back from the server.
DashboardController::Front dashboardFront(const std::shared_ptr<X11Desktop>& desktop) {
    if (!desktop) return {};
    const auto native = [](QWidget& window) { return static_cast<xcb_window_t>(window.winId()); };
    return {[desktop, native](QWidget& window) { return desktop->bringToUser(native(window)); },
            [desktop, native](QWidget& window) { return desktop->inFrontOfUser(native(window)); },
            [desktop, native](QWidget& window, std::function<void()> changed) {
                return desktop->observeInFront(native(window), std::move(changed));
            }};
}

} // namespace

AppDelegate::AppDelegate(MainExecutor& executor, AppEnvironment environment, Options options)
    : executor_(executor),
      launchMode_(LaunchMode::from(environment.variables)),
      resourcesFolder_(resourcesOf(environment.mainBundle)),
      controlSocketPath_(qvn::controlSocketPath(environment.configURL)),
      options_(std::move(options)),
      desktop_(X11Desktop::forQtPlatform()) {
    // Not quit(): Qt turns that into closing every window and drops it when
    // one stays open, as a sheet that refuses dismissal or the window under
    // it does. Everything was given back by now; nothing may hold the app.
    if (!options_.finishQuit) options_.finishQuit = [] { QCoreApplication::exit(0); };
    if (!options_.exitProcess) options_.exitProcess = endAtOnce;
    environment.executor = &executor;
    environment.pasteboard = std::make_shared<QtPasteboard>();
    environment.filePicker = std::make_shared<QtFilePicker>(executor);
    environment.workspaceOpener = std::make_shared<QtWorkspaceOpener>();
    if (desktop_) {
        desktop_->followActiveWindow();
        // The delegate owns the desktop connection, so the request handler
        // never outlives it.
        desktop_->followMinimiseRequests([this](xcb_window_t window) { minimiseAsked(window); });
        desktop_->watchOnEventLoop();
        appWindows_ = std::make_shared<X11AppWindows>(desktop_, environment.workspace, postingTo(executor));
        environment.hiddenAppWindows = appWindows_;
    }
    environment.frostFactory = FrostOverlayController::factory(executor, frostWorld(executor, desktop_, environment.workspace));
    // A blocked app is hidden and its challenge shown in a panel, on every
    // desktop.
    environment.challengeFactory = QtChallengePresenter::factory(
        executor,
        [clock = environment.clock] { return std::chrono::duration<double>(clock().time_since_epoch()).count(); },
        challengeDesktop(desktop_));
    environment.notificationSink = [self = lifetime_.ref(*this)](const platform::NotificationRequest& request) {
        const auto delegate = self.lock();
        if (delegate && delegate->statusItem_) delegate->statusItem_->showMessage(text(request.title), text(request.body));
    };
    state_ = AppState::make(std::move(environment));
    commands_ = std::make_unique<MenuCommands>(executor_, state_, *this);
    DashboardPlacement::Framing framing;
    WindowFraming sheetFraming;
    if (desktop_) {
        framing.extents = [desktop = desktop_](QWidget& window) {
            return desktop->frameExtents(static_cast<xcb_window_t>(window.winId()));
        };
        framing.watch = [desktop = desktop_](QWidget& window, std::function<void()> framed) {
            return desktop->observeFrameExtents(static_cast<xcb_window_t>(window.winId()), std::move(framed));
        };
        framing.place = [desktop = desktop_](QWidget& window) {
            return desktop->contentPlace(static_cast<xcb_window_t>(window.winId()));
        };
        // A sheet's title bar must stay on screen also where the window
        // manager names no extents.
        sheetFraming.extents = [desktop = desktop_](QWidget& window) {
            return desktop->drawnFrame(static_cast<xcb_window_t>(window.winId()));
        };
        sheetFraming.watch = framing.watch;
    }
    dashboard_ = std::make_unique<DashboardController>(executor_, *state_, std::move(framing), std::move(sheetFraming),
                                                       dashboardFront(desktop_));

    QuitSequence::Hooks hooks;
    // Told first: a start that finds the socket gone meanwhile waits for
    // this app to let go rather than taking the socket for removed.
    hooks.stopControlServer = [this] {
        if (!control_) return;
        tellControlAPI(LockHolder::ControlAPI::unsettled);
        control_->stop();
    };
    hooks.saveFrame = [this] { saveFrame(); };
    hooks.finish = options_.finishQuit;
    hooks.exitNow = options_.exitNow;
    quit_ = std::make_unique<QuitSequence>(state_, std::move(hooks));
}

AppDelegate::~AppDelegate() {
    state_->context().setShell(nullptr);
    if (QCoreApplication::instance() && quitKey_) QCoreApplication::instance()->removeEventFilter(quitKey_.get());
}

void AppDelegate::didFinishLaunching() {
    state_->context().setShell(this);
    state_->start();

    const LaunchSheets sheets = launchSheets(launchMode_, state_->session().config().value());
    DashboardActivity& dashboard = state_->dashboard();
    if (sheets.setupVisible == true) dashboard.showSetup();
    if (sheets.setupVisible == false) dashboard.hideSetup();
    if (sheets.raiseTour) dashboard.showTour();
    if (sheets.raiseFeedback) dashboard.showFeedback();

    // The headless install pass is a throwaway instance: it must neither
    // answer on the control socket nor show a status item.
    if (launchMode_.installHelper) {
        installHelperHeadless();
        return;
    }

    startControlServer();

    statusItem_ =
        std::make_unique<StatusItemController>(*state_, resourcesFolder_, options_.preferTray, *commands_, *this);
    dock_ = std::make_unique<DockController>(*state_, resourcesFolder_, options_.makeDock, *commands_, *this);

    quitKey_ = std::make_unique<QuitKey>([this] { requestQuit(); });
    QCoreApplication::instance()->installEventFilter(quitKey_.get());
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, quitKey_.get(),
                     [this](Qt::ApplicationState applicationState) {
                         if (applicationState == Qt::ApplicationActive) becameActive();
                     });
    dashboard_->listenForZoomKeys();
    subscribe();
    // Shown one turn later: a `status` that came in while launch ran is
    // answered first, before the dashboard is built.
    executor_.post([self = lifetime_.ref(*this)] {
        if (const auto delegate = self.lock()) delegate->showLaunchDashboard();
    });
}

void AppDelegate::showLaunchDashboard() {
    if (!state_->context().shuttingDown().isOpen()) return;
    switch (launchDashboard(launchMode_)) {
    case LaunchDashboard::smoke:
        dashboard_->show(false, QSize(DashboardWindow::kMinimumWidth, DashboardWindow::kMinimumHeight));
        break;
    case LaunchDashboard::none:
        break;
    case LaunchDashboard::activated:
        dashboard_->show(true);
        break;
    }
}

void AppDelegate::requestQuit() { quit_->request(); }

void AppDelegate::startControlServer() {
    control_ = std::make_unique<AppControl>(
        state_,
        [self = lifetime_.ref(*this)] {
            if (const auto delegate = self.lock()) delegate->requestQuit();
        },
        controlSocketPath_);
    // A socket that cannot be made leaves the app without one: start logs
    // why, and launch goes on.
    const bool listening = control_->start();
    tellControlAPI(listening ? LockHolder::ControlAPI::listening : LockHolder::ControlAPI::off);
}

void AppDelegate::tellControlAPI(LockHolder::ControlAPI state) const {
    if (options_.tellControlAPI) options_.tellControlAPI(state);
}

void AppDelegate::subscribe() {
    cancellables_.push_back(
        state_->session().snapshot().subscribeOn(executor_, [this](const auto&) { statusItem_->update(); }));
    cancellables_.push_back(state_->session().config().subscribeOn(executor_, [this](const AppConfig& config) {
        statusItem_->update();
        dashboard_->applyPin();
        dock_->applyIconVariant(config.appIconVariant);
    }));
    cancellables_.push_back(
        state_->workload().frozenNames().subscribeOn(executor_, [this](const std::vector<std::string>& names) {
            dock_->updateBadge(names.size());
            statusItem_->update();
        }));
}

// Told to the dashboard's sheets, which know whether it names one of them.
void AppDelegate::minimiseAsked(xcb_window_t window) {
    QWidget* dashboard = this->dashboard();
    if (!dashboard) return;
    for (QObject* child : dashboard->children()) {
        if (auto* stacking = dynamic_cast<SheetStacking*>(child)) stacking->minimiseAsked(window);
    }
}

void AppDelegate::saveFrame() { dashboard_->saveFrame(); }

void AppDelegate::showDashboard() { dashboard_->show(true); }

void AppDelegate::openDashboard() {
    if (statusItem_) statusItem_->dismissPopover();
    dashboard_->show(true);
}

Task<bool> AppDelegate::bringDashboardForward(std::chrono::milliseconds within) {
    if (statusItem_) statusItem_->dismissPopover();
    return dashboard_->bringForward(within);
}

// Settings is a tab of the dashboard, asked for as any other tab request.
void AppDelegate::openSettings() {
    state_->dashboard().requestTab(DashboardTab::settings);
    openDashboard();
}

void AppDelegate::checkForUpdates() {
    auto* box = new QMessageBox(QMessageBox::Information, text(state_->context().appDisplayName()),
                                "This build of Quorvane does not update itself, and nothing is downloaded. "
                                "New versions come from the project's own releases.");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void AppDelegate::becameActive() {
    dashboard_->restoreIfMinimised();
    spawn(executor_, refreshOnActivation(state_));
}

void AppDelegate::installHelperHeadless() { spawn(executor_, installHeadless(state_, options_.exitProcess)); }

} // namespace qvn
