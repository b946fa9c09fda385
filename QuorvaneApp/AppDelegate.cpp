/*
 * Builds the application's main objects, connects them and carries requests between the desktop
 * shell and the app state. The constructor completes the environment with Qt and X11 parts, makes
 * the AppState from it and prepares the quit sequence. didFinishLaunching then starts the state
 * and either runs the headless helper install or brings up the control socket, status item, dock,
 * key filters and subscriptions. The popover and the dashboard are made when first shown and then
 * reused. Entries chosen in the status menu or the dock menu both end in perform, which turns them
 * into session, workload or window calls.
 */
#include "QuorvaneApp/AppDelegate.hpp"

#include "QuorvaneApp/DashboardZoomKeys.hpp"
#include "QuorvaneApp/FocusController/QtChallengePresenter.hpp"
#include "QuorvaneApp/FrostOverlay/QtFrostSurfaces.hpp"
#include "QuorvaneApp/QtFilePicker.hpp"
#include "QuorvaneApp/QtWorkspaceOpener.hpp"
#include "QuorvaneApp/QtPasteboard.hpp"
#include "QuorvaneApp/QtScreens.hpp"
#include "QuorvaneApp/StatusMenu.hpp"
#include "QuorvaneApp/StatusPictures.hpp"
#include "QuorvaneApp/State/DockModel.hpp"
#include "QuorvaneApp/State/Frost/FrostOverlayController.hpp"
#include "QuorvaneApp/State/Frost/PlatformFrostWorkspace.hpp"
#include "QuorvaneApp/State/Files/FileHandOff.hpp"
#include "QuorvaneApp/State/PopoverSize.hpp"
#include "QuorvaneApp/State/StatusItemLook.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "QuorvaneApp/Views/Popover/PopoverView.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "QVNCore/Support/Log.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace qvn {
namespace {

// Ctrl+Q anywhere in the app quits, as the menu's shortcut says.
class QuitKey final : public QObject {
public:
    explicit QuitKey(std::function<void()> quit) : quit_(std::move(quit)) {}

    // Qt sends ShortcutOverride ahead of the key press; accepting it asks for the key to arrive as
    // an ordinary KeyPress instead of setting off a shortcut. quit_ runs on KeyPress alone, so the
    // pair does not ask twice. The modifiers must be exactly Ctrl: Ctrl+Shift+Q passes through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
                if (event->type() == QEvent::KeyPress) quit_();
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> quit_;
};

// Without a bundle there is no folder, and applyIconVariant then leaves the icon alone.
std::optional<std::filesystem::path> resourcesOf(const std::optional<MainBundle>& bundle) {
    if (!bundle) return std::nullopt;
    return bundle->resourcesFolder();
}

// Locks the state afresh for each step, so nothing holds it between steps and the remaining ones
// are skipped once it is gone. Each step waits for the one before.
Task<void> refreshOnActivation(std::weak_ptr<AppState> weak) {
    if (const auto state = weak.lock()) co_await state->session().refreshHelperStatus();
    if (const auto state = weak.lock()) co_await state->session().refreshPower();
    if (const auto state = weak.lock()) co_await state->dashboard().refreshVisibleTab();
}

// The strong reference is kept across the wait, so the session outlives its install. The exit
// status, 0 or 1, carries the result to whoever started the process.
Task<void> installHeadless(std::weak_ptr<AppState> weak, std::function<void(int)> exitProcess) {
    const auto state = weak.lock();
    if (!state) co_return;
    const bool installed = co_await state->session().installHelper();
    logLine(installed ? "[QVN] helper install ok" : "[QVN] helper install failed");
    exitProcess(installed ? 0 : 1);
}

// _Exit runs no destructors or exit handlers and need not flush streams, so whatever is still
// buffered for stderr is written first.
void flushAndExit(int status) {
    std::fflush(stderr);
    std::_Exit(status);
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// On X11 the ice follows other apps' windows and the desktops; elsewhere
// (offscreen, Wayland) there is no window list to read, so nothing is iced.
FrostOverlayController::World frostWorld(MainExecutor& executor, const std::shared_ptr<X11Desktop>& desktop) {
    if (!desktop) {
        return {std::make_shared<MissingWindowList>(), std::make_shared<ScriptedScreens>(),
                std::make_shared<PlatformFrostWorkspace>(executor), std::make_shared<QtFrostSurfaceFactory>(false)};
    }
    // Holds the desktop weakly, so this callback does not keep it alive; once the desktop is gone
    // the caller gets a null observer.
    auto spaceChanges = [weak = std::weak_ptr<X11Desktop>(desktop)](std::function<void()> changed) -> FrostObserver {
        const auto live = weak.lock();
        return live ? live->observeSpaceChange(std::move(changed)) : nullptr;
    };
    return {desktop, std::make_shared<QtScreens>(),
            std::make_shared<PlatformFrostWorkspace>(executor, platform::Workspace{}, std::move(spaceChanges)),
            std::make_shared<QtFrostSurfaceFactory>(desktop->compositing())};
}

} // namespace

// The initialisers read the variables, bundle and config path out of `environment` before the body
// moves it into AppState::make. Any new environment field must be filled in above that call, and
// nothing may read `environment` after it.
AppDelegate::AppDelegate(MainExecutor& executor, AppEnvironment environment, Options options)
    : executor_(executor),
      launchMode_(LaunchMode::from(environment.variables)),
      resourcesFolder_(resourcesOf(environment.mainBundle)),
      controlSocketPath_(qvn::controlSocketPath(environment.configURL)),
      options_(std::move(options)),
      desktop_(X11Desktop::forQtPlatform()) {
    // Unset options get working defaults: finishQuit leaves the Qt event loop, exitProcess ends
    // the process at once. exitNow gets none here and is handed to the quit sequence as it came.
    if (!options_.finishQuit) options_.finishQuit = [] { QCoreApplication::quit(); };
    if (!options_.exitProcess) options_.exitProcess = flushAndExit;
    environment.executor = &executor;
    environment.pasteboard = std::make_shared<QtPasteboard>();
    environment.filePicker = std::make_shared<QtFilePicker>(executor);
    environment.workspaceOpener = std::make_shared<QtWorkspaceOpener>();
    // Without an X11 desktop there is no active window to follow, and appWindows_ stays null.
    if (desktop_) {
        desktop_->followActiveWindow();
        desktop_->watchOnEventLoop();
        appWindows_ = std::make_unique<X11AppWindows>(desktop_, postingTo(executor));
    }
    environment.frostFactory = FrostOverlayController::factory(executor, frostWorld(executor, desktop_));
    // A blocked app is hidden and its challenge shown in a panel, on every
    // desktop where the X server has desktops.
    ChallengePanel::DesktopMark markAllDesktops;
    if (desktop_) {
        markAllDesktops = [desktop = desktop_](QWidget& panel) {
            desktop->showOnEveryDesktop(static_cast<xcb_window_t>(panel.winId()));
        };
    }
    // The clock is copied into the callback, since `environment` itself is moved away below. The
    // presenter gets the time as seconds since the clock's epoch, with fractions.
    environment.challengeFactory = QtChallengePresenter::factory(
        executor,
        [clock = environment.clock] { return std::chrono::duration<double>(clock().time_since_epoch()).count(); },
        std::move(markAllDesktops));
    // The sink is handed over before a status item exists and may be called after the delegate has
    // gone, so it checks for both. A notification that finds either missing is dropped.
    environment.notificationSink = [self = lifetime_.ref(*this)](const platform::NotificationRequest& request) {
        const auto delegate = self.lock();
        if (delegate && delegate->statusItem_) delegate->statusItem_->showMessage(text(request.title), text(request.body));
    };
    state_ = AppState::make(std::move(environment));

    // The quit sequence can run at a time when parts were never made: control_ is absent in the
    // headless pass, and placement_ until the dashboard is first shown. The hooks therefore check
    // before they use them.
    QuitSequence::Hooks hooks;
    hooks.stopControlServer = [this] {
        if (control_) control_->stop();
    };
    hooks.saveFrame = [this] { saveFrame(); };
    hooks.finish = options_.finishQuit;
    hooks.exitNow = options_.exitNow;
    quit_ = std::make_unique<QuitSequence>(state_, std::move(hooks));
}

// The context lets go of its shell pointer first, before the delegate's members are destroyed. The
// filters are removed only while the application object exists, and either may be null when launch
// ended early, as in the headless pass.
AppDelegate::~AppDelegate() {
    state_->context().setShell(nullptr);
    if (QCoreApplication::instance() && quitKey_) QCoreApplication::instance()->removeEventFilter(quitKey_.get());
    if (QCoreApplication::instance() && zoomKeys_) QCoreApplication::instance()->removeEventFilter(zoomKeys_.get());
}

void AppDelegate::didFinishLaunching() {
    // Set before start, so that whatever start sets off can already reach the shell.
    state_->context().setShell(this);
    state_->start();

    const LaunchSheets sheets = launchSheets(launchMode_, state_->session().config().value());
    DashboardActivity& dashboard = state_->dashboard();
    // Compared with true and false separately, so a value that is neither leaves the setup sheet
    // as it stands.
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

    StatusItem::Actions actions;
    actions.leftClick = [this] { togglePopover(); };
    actions.rightClick = [this](QPoint at) { showStatusMenu(at); };
    statusItem_ = StatusItem::make(std::move(actions), options_.preferTray);
    updateStatusItem();
    makeDock();

    quitKey_ = std::make_unique<QuitKey>([this] { requestQuit(); });
    QCoreApplication::instance()->installEventFilter(quitKey_.get());
    // quitKey_ is the context object of this connection, so the connection ends with it and the
    // lambda's plain `this` is not used afterwards.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, quitKey_.get(),
                     [this](Qt::ApplicationState applicationState) {
                         if (applicationState == Qt::ApplicationActive) becameActive();
                     });
    // The filter asks for the dashboard through a function because the window does not exist yet;
    // the answer is null until it is first shown.
    zoomKeys_ = std::make_unique<DashboardZoomKeys>([this]() -> QWidget* { return dashboard_.get(); },
                                                    [this](double factor) { zoomDashboard(factor); });
    QCoreApplication::instance()->installEventFilter(zoomKeys_.get());
    // Comes after the status item and the dock are made: the update functions skip whichever is
    // missing, so a change handled earlier would not reach it.
    subscribe();
    // Shown one turn later: a `status` that came in while launch ran is
    // answered first, before the dashboard is built.
    executor_.post([self = lifetime_.ref(*this)] {
        if (const auto delegate = self.lock()) delegate->showLaunchDashboard();
    });
}

void AppDelegate::showLaunchDashboard() {
    // This runs one turn after launch, when a quit may already have come in, so the shutdown state
    // is looked at again before a window is built.
    if (!state_->context().shuttingDown().isOpen()) return;
    switch (launchDashboard(launchMode_)) {
    case LaunchDashboard::smoke:
        // The explicit size is applied after the saved frame, so a smoke run has the same size
        // whatever was saved, and it does not ask for focus.
        showDashboard(false, QSize(DashboardWindow::kMinimumWidth, DashboardWindow::kMinimumHeight));
        break;
    case LaunchDashboard::none:
        break;
    case LaunchDashboard::activated:
        showDashboard(true);
        break;
    }
}

void AppDelegate::requestQuit() { quit_->request(); }

// A quit asked for over the socket goes through requestQuit like the menu's, and is ignored once
// the delegate is gone.
void AppDelegate::startControlServer() {
    control_ = std::make_unique<AppControl>(
        state_,
        [self = lifetime_.ref(*this)] {
            if (const auto delegate = self.lock()) delegate->requestQuit();
        },
        controlSocketPath_);
    // A socket that cannot be made leaves the app without one: start logs
    // why, and launch goes on.
    std::error_code ignored;
    std::filesystem::create_directories(controlSocketPath_.parent_path(), ignored);
    control_->start();
}

// The dock reaches the delegate through lifetime references: after its end the menu is empty and
// the other requests do nothing. A makeDock option takes the place of the Qt dock.
void AppDelegate::makeDock() {
    Dock::Requests requests;
    requests.menu = [self = lifetime_.ref(*this)] {
        const auto delegate = self.lock();
        return delegate ? delegate->dockMenu() : std::vector<StatusMenuEntry>{};
    };
    requests.perform = [self = lifetime_.ref(*this)](const StatusMenuEntry& entry) {
        if (const auto delegate = self.lock()) delegate->perform(entry);
    };
    requests.reopen = [self = lifetime_.ref(*this)] {
        if (const auto delegate = self.lock()) delegate->reopen();
    };
    dock_ = options_.makeDock ? options_.makeDock(std::move(requests)) : Dock::makeQt(std::move(requests));
}

// The handlers run on executor_ and capture `this` plainly, so the subscriptions must stay in
// cancellables_ and not outlive the delegate. Snapshot, config and frozen names each redraw the
// status item, since its look draws on more than one of them.
void AppDelegate::subscribe() {
    cancellables_.push_back(
        state_->session().snapshot().subscribeOn(executor_, [this](const auto&) { updateStatusItem(); }));
    cancellables_.push_back(state_->session().config().subscribeOn(executor_, [this](const AppConfig& config) {
        updateStatusItem();
        if (placement_) placement_->applyPin();
        applyIconVariant(config.appIconVariant);
    }));
    cancellables_.push_back(
        state_->workload().frozenNames().subscribeOn(executor_, [this](const std::vector<std::string>& names) {
            updateDockBadge(names.size());
            updateStatusItem();
        }));
}

// Builds the look from the values as they are now, not from the change that led here, so calls may
// repeat or come in any order.
void AppDelegate::updateStatusItem() {
    if (!statusItem_) return;
    const SessionControl& session = state_->session();
    const StatusItemLook look = statusItemLook(session.snapshot().value(), session.statusTitle(),
                                               state_->workload().frozenNames().value(), state_->context().appDisplayName());
    statusItem_->setLook(look, picture(look.picture));
}

// A picture is made at its first request and kept, so later changes of look cost a lookup. The
// reference points into pictures_ and must not be held beyond the delegate.
const QPixmap& AppDelegate::picture(StatusPicture picture) {
    auto found = pictures_.find(picture);
    if (found == pictures_.end()) found = pictures_.emplace(picture, statusPicture(picture, resourcesFolder_)).first;
    return found->second;
}

void AppDelegate::showStatusMenu(QPoint at) {
    if (!statusItem_) return;
    // A new menu for each request, so its entries match the state at that moment. popup returns at
    // once, which is why the menu lives on the heap and deletes itself on closing.
    auto* menu = new QMenu;
    menu->setObjectName("statusMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillStatusMenu(*menu,
                   statusMenuEntries(state_->session().snapshot().value(), state_->session().config().value(),
                                     state_->session().statusTitle(), state_->workload().frozenNames().value()),
                   [self = lifetime_.ref(*this)](const StatusMenuEntry& entry) {
                       if (const auto delegate = self.lock()) delegate->perform(entry);
                   });
    menu->popup(at);
}

// Session work is spawned rather than awaited, so the menu's handler returns without waiting for
// it.
void AppDelegate::perform(const StatusMenuEntry& entry) {
    switch (entry.action) {
    case StatusMenuAction::none:
        break;
    case StatusMenuAction::startPreset:
        spawn(executor_, state_->session().start(entry.seconds));
        break;
    case StatusMenuAction::startForever:
        spawn(executor_, state_->session().startForever());
        break;
    case StatusMenuAction::restoreSleep:
        spawn(executor_, state_->session().restoreSleep());
        break;
    case StatusMenuAction::toggleDisplay:
        // Flips the setting as it stands now, which may differ from what the menu showed when it
        // was filled.
        state_->session().setKeepDisplayAwake(!state_->session().config().value().keepDisplayAwake);
        break;
    case StatusMenuAction::copyClipboardPaths:
        copyClipboardPaths(state_->context());
        break;
    // The pointer passed on is an aliasing shared_ptr: it points at the context but shares
    // ownership of the whole state, so the context is not left behind by a state that has gone.
    case StatusMenuAction::pickFilesAndCopy:
        // Held weakly through the state while the panel is open.
        spawn(executor_, pickFilesAndCopy(std::shared_ptr<AppContext>(state_, &state_->context())));
        break;
    case StatusMenuAction::showDashboard:
        showDashboard(true);
        break;
    case StatusMenuAction::checkForUpdates:
        checkForUpdates();
        break;
    case StatusMenuAction::quit:
        requestQuit();
        break;
    case StatusMenuAction::unfreezeFromDock:
        unfreezeFromDock(entry.representedName);
        break;
    case StatusMenuAction::unfreezeAllFromDock:
        unfreezeAllFromDock();
        break;
    }
}

std::vector<StatusMenuEntry> AppDelegate::dockMenu() const {
    return dockMenuEntries(state_->workload().frozenNames().value());
}

void AppDelegate::unfreezeFromDock(const std::optional<std::string>& name) {
    // An entry without a name must stop here, because unfreezeRun takes a missing name to mean
    // every frozen app.
    if (name) spawn(executor_, unfreezeRun(lifetime_.ref(*this), *name));
}

void AppDelegate::unfreezeAllFromDock() { spawn(executor_, unfreezeRun(lifetime_.ref(*this), std::nullopt)); }

// The delegate is locked only long enough to get the workload's task and is let go at the end of
// the inner block, before the wait, so a slow resume does not hold it. The arguments come by value
// so that they live in the coroutine's frame.
Task<void> AppDelegate::unfreezeRun(LifetimeRef<AppDelegate> self, std::optional<std::string> name) {
    Task<void> resume;
    {
        const auto delegate = self.lock();
        if (!delegate) co_return;
        WorkloadControl& workload = delegate->state_->workload();
        if (name) {
            resume = workload.unfreeze(std::move(*name));
        } else {
            resume = workload.unfreezeAll();
        }
    }
    co_await std::move(resume);
}

void AppDelegate::updateDockBadge(std::size_t count) {
    if (!dock_) return;
    dock_->setBadgeLabel(dockBadgeText(count));
    dock_->redraw();
}

// The variant is recorded only after its image has loaded, so a failed load is tried again at the
// next config change, while an unchanged variant costs no file read.
void AppDelegate::applyIconVariant(AppIconVariant variant) {
    if (!dock_ || !resourcesFolder_ || appliedIconVariant_ == variant) return;
    QImage icon;
    if (!icon.load(QString::fromStdString(appIconFile(*resourcesFolder_, variant).string()))) return;
    appliedIconVariant_ = variant;
    dock_->setIcon(icon);
    dock_->redraw();
}

void AppDelegate::reopen() { showDashboard(true); }

void AppDelegate::togglePopover() {
    if (!statusItem_) return;
    if (popover_ && popover_->isVisible()) {
        popover_->dismiss();
        return;
    }
    // The press that just closed it was on the item: that click only closes.
    if (popover_ && popover_->justClosedFromOutside()) return;
    if (!popover_) {
        popover_ = std::make_unique<Popover>(new PopoverView(state_->session(), state_->workload(), popoverPresets(),
                                                             [this] { requestQuit(); }));
    }
    // The content's height as it is now, within what the screen leaves.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen there is no height to give, and popoverSize is told so by an empty
    // value.
    const std::optional<double> screenHeight =
        screen ? std::optional<double>(screen->availableGeometry().height()) : std::nullopt;
    const PopoverSize size = popoverSize(popover_->sizeHint().height(), screenHeight);
    popover_->setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    // Must follow setFixedSize, since the placing uses the popover's width.
    placePopover();
    popover_->show();
}

void AppDelegate::placePopover() {
    const QRect anchor = statusItem_->anchor();
    // Centred below the item, then kept on the screen. With the item's centre at 1400, a popover
    // 320 wide and an available area from 0 to 1439, x starts as 1240 and is brought back to 1120.
    int x = anchor.center().x() - popover_->width() / 2;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // QRect::right() is one less than left plus width, hence the added 1. The inner max keeps
        // the upper bound from dropping below the lower one when the popover is wider than the
        // screen, which std::clamp does not allow.
        x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - popover_->width()));
    }
    popover_->move(x, anchor.bottom() + 1);
}

// An existing window has its saved frame restored here; a new one does that at the end of
// makeDashboard. Only then is a requested size applied, so that it wins over the saved one.
void AppDelegate::showDashboard(bool activate, std::optional<QSize> size) {
    if (dashboard_) {
        placement_->restoreFrame();
    } else {
        makeDashboard();
    }
    if (size) dashboard_->resize(*size);
    placement_->applyPin();
    // show() alone would leave a minimised window minimised.
    if (dashboard_->isMinimized()) dashboard_->showNormal();
    state_->dashboard().setDashboardVisible(true);
    // Qt reads this attribute while showing, so it is set before show(). It is written both ways
    // because the window is reused and an earlier call may have left the other value.
    dashboard_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    dashboard_->show();
    dashboard_->raise();
    if (activate) dashboard_->activateWindow();
}

// Centred at the minimum size unless the saved frame comes back.
void AppDelegate::makeDashboard() {
    // The window is made before placement_, so its move and resize events can arrive while there
    // is nothing yet to save with.
    const auto scheduleSave = [this] {
        if (placement_) placement_->scheduleFrameSave();
    };
    DashboardWindow::Events events;
    events.closed = [this, scheduleSave] {
        state_->dashboard().setDashboardVisible(false);
        // Finds the window hidden and saves nothing unless it is shown again
        // before it runs.
        scheduleSave();
    };
    events.minimised = [this] { state_->dashboard().setDashboardVisible(false); };
    events.restored = [this] { state_->dashboard().setDashboardVisible(true); };
    events.moved = scheduleSave;
    events.resized = scheduleSave;
    DashboardTitleButtons titleButtons;
    titleButtons.reduceTransparency = [this] {
        return state_->context().accessibilityDisplay().reduceTransparency;
    };
    dashboard_ = std::make_unique<DashboardWindow>(
        new DashboardView(state_->dashboard(), state_->session(), dashboardContent(*state_)),
        text(state_->context().appDisplayName()), std::move(events), std::move(titleButtons));
    placement_ = std::make_unique<DashboardPlacement>(*dashboard_, state_->session(), executor_);
    // The native window first, so that the frame around the content is known
    // where the platform tells it before the window is shown.
    dashboard_->winId();
    dashboard_->resize(DashboardWindow::kMinimumWidth, DashboardWindow::kMinimumHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the whole frame, title bar included where it is known, and move() likewise takes
        // the frame's corner rather than the content's.
        QRect frame = dashboard_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dashboard_->move(frame.topLeft());
    }
    // Comes last, or the default size and position above would overwrite the saved ones.
    placement_->restoreFrame();
}

void AppDelegate::saveFrame() {
    if (placement_) placement_->saveFrame();
}

void AppDelegate::zoomDashboard(double factor) {
    if (placement_) placement_->zoom(factor);
}

void AppDelegate::openDashboard() {
    if (popover_) popover_->dismiss();
    showDashboard(true);
}

// Settings is a tab of the dashboard, asked for as any other tab request.
void AppDelegate::openSettings() {
    // Requested before the window is shown, so a dashboard built by the next call finds the
    // request already made.
    state_->dashboard().requestTab(DashboardTab::settings);
    openDashboard();
}

void AppDelegate::checkForUpdates() {
    auto* box = new QMessageBox(QMessageBox::Information, text(state_->context().appDisplayName()),
                                "This build of Quorvane does not update itself, and nothing is downloaded. "
                                "New versions come from the project's own releases.");
    // open() returns without waiting for an answer, so the box must outlive this function and
    // delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void AppDelegate::becameActive() {
    if (dashboard_ && dashboard_->isMinimized()) dashboard_->showNormal();
    // The coroutine takes the state as a weak pointer, so a refresh waiting to run does not by
    // itself keep the app state alive.
    spawn(executor_, refreshOnActivation(state_));
}

// This pass ends through exitProcess when the install finishes, not through the quit sequence.
void AppDelegate::installHelperHeadless() { spawn(executor_, installHeadless(state_, options_.exitProcess)); }

} // namespace qvn
