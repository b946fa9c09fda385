#include "QuorvaneApp/Desktop/X11AppWindows.hpp"

#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"
#include "platform/WorkspaceState.hpp"

#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <string>

namespace qvn {

using platform::RunningApplication;
using platform::WorkspaceEvent;

namespace {

constexpr std::uint32_t kSourceUserAction = 2;     // _NET_ACTIVE_WINDOW from a pager or taskbar

bool descendsFrom(pid_t pid, pid_t ancestor, const LibprocProcessListing& processes) {
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == ancestor) return true;
        const std::optional<pid_t> parent = processes.parent(pid);
        if (!parent || *parent == pid) return false;
        pid = *parent;
    }
    return false;
}

// True when every request went through, or failed only because its window
// was gone.
bool wentThrough(xcb_connection_t* connection, const std::vector<xcb_void_cookie_t>& requests) {
    bool through = true;
    for (const xcb_void_cookie_t request : requests) {
        const xcb::Owned<xcb_generic_error_t> error(xcb_request_check(connection, request));
        if (error && error->error_code != XCB_WINDOW) through = false;
    }
    return through && xcb_connection_has_error(connection) == 0;
}

void addOnce(std::vector<xcb_window_t>& windows, xcb_window_t window) {
    if (std::ranges::find(windows, window) == windows.end()) windows.push_back(window);
}

void logFailure(const char* what, const RunningApplication& app) {
    logLine(std::string("[QVN] the X server did not ") + what + " every window of " +
            app.localizedName.value_or(app.bundlePath) + " (pid " + std::to_string(app.processIdentifier) + ")");
}

} // namespace

struct X11AppWindows::Atoms {
    xcb_atom_t supportingWmCheck, activeWindow, changeState, wmState, allowedActions, actionMinimize, skipTaskbar;
};

X11AppWindows::X11AppWindows(std::shared_ptr<X11Desktop> desktop, platform::Workspace workspace,
                             const platform::Workspace::Poster& post, std::chrono::milliseconds iconifyWait)
    : desktop_(std::move(desktop)), workspace_(std::move(workspace)), iconifyWait_(iconifyWait) {
    xcb_connection_t* connection = desktop_->connection();
    constexpr std::array kNames{"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MINIMIZE",
                                "_NET_WM_STATE_SKIP_TASKBAR"};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : kNames) {
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    }
    std::vector<xcb_atom_t> atoms;
    for (const auto cookie : cookies) {
        const auto answer = xcb::reply<xcb_intern_atom_reply_t>(connection, cookie, xcb_intern_atom_reply);
        atoms.push_back(answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    atoms_ = std::make_shared<const Atoms>(
        Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]});

    const auto follow = [&](WorkspaceEvent event, void (X11AppWindows::*act)(const RunningApplication&)) {
        observations_.push_back(
            workspace_.observe(event, post, [this, act](const RunningApplication& app) { (this->*act)(app); }));
    };
    follow(WorkspaceEvent::hidden, &X11AppWindows::hidden);
    follow(WorkspaceEvent::unhidden, &X11AppWindows::unhidden);
    follow(WorkspaceEvent::activated, &X11AppWindows::activated);
}

void X11AppWindows::hidden(const RunningApplication& app) { sendAway(app); }

void X11AppWindows::sendAway(const RunningApplication& app) {
    if (!workspace_.isOurs(app) || !workspace_.isHidden(app)) return;
    givenBack_.erase(app.processIdentifier);
    std::erase_if(sentAway_, [this](const auto& entry) { return !workspace_.runningApplication(entry.first); });
    xcb_connection_t* connection = desktop_->connection();
    Away& away = sentAway_[app.processIdentifier];
    away.app = app;
    const bool managed = windowManagerRuns();
    bool iconifying = false;
    std::vector<xcb_void_cookie_t> requests;
    for (const X11Desktop::ClientWindow& window : windowsOf(app)) {
        watch(away, window.window);
        if (managed && minimises(window.window)) {
            desktop_->sendToRoot(window.window, atoms_->changeState, {xcb::kIconicState});
            iconifying = true;
            continue;
        }
        const bool shown = managed ? isMapped(window.window) && !isIconic(window.window) : window.viewable;
        if (!shown) continue;
        requests.push_back(xcb_unmap_window_checked(connection, window.window));
        addOnce(away.unmapped, window.window);
    }
    xcb_flush(connection);
    if (!wentThrough(connection, requests)) logFailure("hide", app);
    if (iconifying) QTimer::singleShot(iconifyWait_, &timers_, [this, app] { withdrawShown(app); });
}

// Seen as the server has it now (the window list may be older): a window
// already away counts as sent away.
void X11AppWindows::watch(Away& away, xcb_window_t window) {
    if (away.watched.contains(window)) return;
    const pid_t pid = away.app.processIdentifier;
    const auto changed = [this, pid, window](X11Desktop::Showing what) { windowChanged(pid, window, what); };
    FrostObserver observer = desktop_->observeShowing(window, changed);
    away.watched.emplace(window, Watched{std::move(observer), !isMapped(window) || isIconic(window)});
}

// An activation that brought the window back unhides the app, and
// bringing it back ends the watch; until the workspace says so, the app is
// hidden and the window goes again, whatever brought it back. An unmap
// counts as away even when the window shows again by the time it is
// handled: the map that followed is still to come.
void X11AppWindows::windowChanged(pid_t pid, xcb_window_t window, X11Desktop::Showing what) {
    const auto away = sentAway_.find(pid);
    if (away == sentAway_.end()) return;
    const auto watched = away->second.watched.find(window);
    if (watched == away->second.watched.end() || !workspace_.isHidden(away->second.app)) return;
    bool& wasAway = watched->second.away;
    const bool shown = what != X11Desktop::Showing::unmapped && isMapped(window) && !isIconic(window);
    if (!shown || !wasAway) {
        wasAway = !shown;
        return;
    }
    wasAway = false;
    // The window manager made it active: the activation it reports next
    // is what answers.
    if (focusNow().active == window) return;
    const RunningApplication app = away->second.app;
    sendAway(app);
    if (returned_) returned_(app);
}

// A window manager without a minimised state leaves the window as it was
// (i3 ignores WM_CHANGE_STATE and _NET_WM_STATE_HIDDEN alike); unmapped by
// a client, it is withdrawn and no longer the window manager's to show,
// whoever asks. Windows on a desktop not shown go too, so that switching
// there does not show them. A window the window manager lists as one it
// can minimise is left to it: a busy one may simply not have got there yet.
// One that had to be withdrawn here is withdrawn at once from now on.
void X11AppWindows::withdrawShown(const RunningApplication& app) {
    const auto away = sentAway_.find(app.processIdentifier);
    if (away == sentAway_.end() || !workspace_.isHidden(app)) return;
    xcb_connection_t* connection = desktop_->connection();
    std::vector<xcb_void_cookie_t> requests;
    std::vector<xcb_window_t>& unmapped = away->second.unmapped;
    for (const X11Desktop::ClientWindow& window : windowsOf(app)) {
        if (isIconic(window.window) || !isMapped(window.window)) continue;
        if (minimiseOffer(window.window) == MinimiseOffer::offered) continue;
        requests.push_back(xcb_unmap_window_checked(connection, window.window));
        addOnce(unmapped, window.window);
    }
    xcb_flush(connection);
    if (!requests.empty()) ignoresMinimise_ = true;
    if (!wentThrough(connection, requests)) logFailure("hide", app);
}

// What the shield gave back has come back as far as it should: the
// minimised windows stay for the user to bring back.
void X11AppWindows::unhidden(const RunningApplication& app) {
    if (!workspace_.isOurs(app) || workspace_.isHidden(app)) return;
    if (givenBack_.erase(app.processIdentifier) > 0) return;
    if (!bringBack(app, windowManagerRuns())) logFailure("show", app);
}

// Nothing of the app is sent away from now on, and nothing it had
// withdrawn stays without a way back: no task list offers a withdrawn
// window. The workspace lists it shown again, so hiding it later is news.
void X11AppWindows::giveBack(const RunningApplication& app) {
    if (!workspace_.isOurs(app)) return;
    std::vector<xcb_window_t> unmapped;
    if (const auto away = sentAway_.find(app.processIdentifier); away != sentAway_.end()) {
        unmapped = away->second.unmapped;
    }
    sentAway_.erase(app.processIdentifier);
    if (workspace_.isHidden(app)) {
        givenBack_.insert(app.processIdentifier);
        workspace_.unhide(app);
    }
    xcb_connection_t* connection = desktop_->connection();
    std::vector<xcb_void_cookie_t> requests;
    for (const xcb_window_t window : unmapped) requests.push_back(xcb_map_window_checked(connection, window));
    xcb_flush(connection);
    if (!wentThrough(connection, requests)) logFailure("show", app);
}

bool X11AppWindows::bringBack(const RunningApplication& app, bool managed) {
    xcb_connection_t* connection = desktop_->connection();
    std::vector<xcb_window_t> unmapped;
    if (const auto away = sentAway_.find(app.processIdentifier); away != sentAway_.end()) {
        unmapped = away->second.unmapped;
    }
    // What is brought back here is no return to send away.
    sentAway_.erase(app.processIdentifier);
    std::vector<xcb_window_t> windows = unmapped;
    if (managed) {
        for (const X11Desktop::ClientWindow& window : windowsOf(app)) {
            if (isIconic(window.window)) addOnce(windows, window.window);
        }
    }
    std::vector<xcb_void_cookie_t> requests;
    for (const xcb_window_t window : windows) requests.push_back(xcb_map_window_checked(connection, window));
    xcb_flush(connection);
    const bool through = wentThrough(connection, requests);
    if (managed && !windows.empty()) {
        // A withdrawn window comes back as a new one, which the window
        // manager may leave behind others, and some keep a minimised window
        // mapped, so that mapping it changes nothing (mutter): the app in
        // front gets its window back through the window manager, with the
        // keyboard.
        if (shownInFront(app)) desktop_->activateForUser(windows.front());
        QTimer::singleShot(iconifyWait_, &timers_, [this, app, windows] { confirmShown(app, windows); });
    }
    return through;
}

// Whatever the window manager made of the map, a window still minimised
// is asked for once more the way a taskbar asks, unless the app has been
// sent away again meanwhile.
void X11AppWindows::confirmShown(const RunningApplication& app, const std::vector<xcb_window_t>& windows) {
    if (workspace_.isHidden(app) || workspace_.isTerminated(app)) return;
    for (const xcb_window_t window : windows) {
        if (isIconic(window)) desktop_->activateForUser(window);
    }
}

void X11AppWindows::activated(const RunningApplication& app) {
    const bool sentAway = sentAway_.contains(app.processIdentifier);
    // Mostly the window manager made the app frontmost by activating one
    // of its windows: nothing is left to do, and nothing else is asked.
    if (!sentAway && desktop_->activeApp() == app.processIdentifier) return;
    if (!workspace_.isOurs(app) || !shownInFront(app)) return;
    const Focus focus = focusNow();
    const bool managed = focus.managed;
    bool through = !sentAway || bringBack(app, managed);
    const std::optional<xcb_window_t> active = sentAway ? focusNow().active : focus.active;
    if (!sentAway && active && ownedBy(*active, app)) return;
    const std::vector<X11Desktop::ClientWindow> windows = windowsOf(app);
    const auto isActive = [&](const X11Desktop::ClientWindow& window) { return window.window == active; };
    if (windows.empty() || std::ranges::any_of(windows, isActive)) {
        if (!through) logFailure("activate", app);
        return;
    }
    // The front-most shown window; with a window manager an iconified one
    // will do, as activating de-iconifies it.
    const auto shown = std::ranges::find_if(windows, &X11Desktop::ClientWindow::viewable);
    xcb_connection_t* connection = desktop_->connection();
    std::vector<xcb_void_cookie_t> requests;
    if (managed) {
        const xcb_window_t target = shown != windows.end() ? shown->window : windows.front().window;
        desktop_->sendToRoot(target, atoms_->activeWindow, {kSourceUserAction, XCB_CURRENT_TIME, active.value_or(0)});
    } else if (shown != windows.end()) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        requests.push_back(
            xcb_configure_window_checked(connection, shown->window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
        requests.push_back(
            xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, shown->window, XCB_CURRENT_TIME));
    }
    xcb_flush(connection);
    if (!wentThrough(connection, requests) || !through) logFailure("activate", app);
}

// The news comes late: another app may be in front by now, or the app
// hidden again. One reading of the workspace answers both.
bool X11AppWindows::shownInFront(const RunningApplication& app) const {
    const platform::WorkspaceState::Reading now = platform::WorkspaceState::current().read();
    return now.frontmost == app.processIdentifier && !now.hiddenTurns.contains(app.processIdentifier);
}

bool X11AppWindows::ownedBy(xcb_window_t window, const RunningApplication& app) const {
    const std::vector<X11Desktop::ClientWindow> windows = desktop_->clientWindows();
    const auto listed = std::ranges::find(windows, window, &X11Desktop::ClientWindow::window);
    return listed != windows.end() && listed->owner &&
           descendsFrom(*listed->owner, app.processIdentifier, LibprocProcessListing());
}

std::vector<X11Desktop::ClientWindow> X11AppWindows::windowsOf(const RunningApplication& app) const {
    const LibprocProcessListing processes;
    std::set<pid_t> ours;
    std::set<pid_t> others;
    std::vector<X11Desktop::ClientWindow> windows = desktop_->clientWindows();
    std::erase_if(windows, [&](const X11Desktop::ClientWindow& window) {
        if (!window.owner) return true;
        const pid_t owner = *window.owner;
        if (ours.contains(owner)) return false;
        if (others.contains(owner)) return true;
        const bool belongs = descendsFrom(owner, app.processIdentifier, processes);
        (belongs ? ours : others).insert(owner);
        return !belongs;
    });
    return windows;
}

// EWMH: the root names a window of the window manager's, which names
// itself, so a property left behind by a window manager that quit does
// not count.
bool X11AppWindows::windowManagerRuns() const { return focusNow().managed; }

// The root's properties and the keyboard focus asked together: two round
// trips in all.
X11AppWindows::Focus X11AppWindows::focusNow() const {
    xcb_connection_t* connection = desktop_->connection();
    const auto checkAsked = xcb::askProperty(connection, desktop_->root(), atoms_->supportingWmCheck);
    const auto activeAsked = xcb::askProperty(connection, desktop_->root(), atoms_->activeWindow);
    const xcb_get_input_focus_cookie_t inputAsked = xcb_get_input_focus(connection);
    const std::optional<xcb_window_t> check = xcb::namedWindow(xcb::property(connection, checkAsked).get());
    const auto checkNamed = check ? std::optional(xcb::askProperty(connection, *check, atoms_->supportingWmCheck))
                                  : std::nullopt;
    const std::optional<xcb_window_t> active = xcb::namedWindow(xcb::property(connection, activeAsked).get());
    const auto input = xcb::reply<xcb_get_input_focus_reply_t>(connection, inputAsked, xcb_get_input_focus_reply);
    const bool managed = checkNamed && xcb::namedWindow(xcb::property(connection, *checkNamed).get()) == check;
    if (managed) return {true, active};
    if (!input || input->focus == XCB_WINDOW_NONE) return {false, std::nullopt};
    return {false, input->focus};
}

bool X11AppWindows::isMapped(xcb_window_t window) const {
    xcb_connection_t* connection = desktop_->connection();
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
        connection, xcb_get_window_attributes(connection, window), xcb_get_window_attributes_reply);
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

bool X11AppWindows::isIconic(xcb_window_t window) const {
    xcb_connection_t* connection = desktop_->connection();
    const std::vector<std::uint32_t> state =
        xcb::cardinals(xcb::property(connection, xcb::askProperty(connection, window, atoms_->wmState)).get());
    return !state.empty() && state[0] == xcb::kIconicState;
}

X11AppWindows::MinimiseOffer X11AppWindows::minimiseOffer(xcb_window_t window) const {
    xcb_connection_t* connection = desktop_->connection();
    const std::vector<std::uint32_t> actions =
        xcb::cardinals(xcb::property(connection, xcb::askProperty(connection, window, atoms_->allowedActions, 64)).get());
    if (actions.empty()) return MinimiseOffer::unsaid;
    const bool offered =
        atoms_->actionMinimize != XCB_ATOM_NONE && std::ranges::find(actions, atoms_->actionMinimize) != actions.end();
    return offered ? MinimiseOffer::offered : MinimiseOffer::refused;
}

// A window manager that honours _NET_WM_STATE_SKIP_TASKBAR keeps a task
// list, where a minimised window waits for the user.
bool X11AppWindows::keepsTaskList() const {
    return atoms_->skipTaskbar != XCB_ATOM_NONE && desktop_->windowManagerOffers(atoms_->skipTaskbar);
}

// Listed among the allowed actions, or no actions listed at all by a
// window manager with a task list (a tiling one may minimise on the ICCCM
// request all the same): the window is asked to iconify first.
bool X11AppWindows::minimises(xcb_window_t window) const {
    if (ignoresMinimise_) return false;
    const MinimiseOffer offer = minimiseOffer(window);
    return offer == MinimiseOffer::offered || (offer == MinimiseOffer::unsaid && keepsTaskList());
}

} // namespace qvn
