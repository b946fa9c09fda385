// qvn-test-wm: a window manager that holds the system tray and ends the way
// some do, for tests of what the app shows once it is gone, and that
// minimises as some do, or not at all, for tests of hidden apps.
//
//   qvn-test-wm --report FILE [--minimise | --no-minimise | --minimise-unlisted]
//
// Takes the screen's window-manager selection (WM_S<n>), redirects the
// root's map and configure requests, names itself on the root with
// _NET_SUPPORTING_WM_CHECK and owns the system tray (_NET_SYSTEM_TRAY_S<n>,
// announced with MANAGER). Until told to end it maps and configures what is
// asked, without frames; it docks nothing in its tray.
//
// With --minimise or --no-minimise it also keeps WM_STATE (normal when it
// maps a window, none once the client withdraws it), lists the actions it
// allows in _NET_WM_ALLOWED_ACTIONS and refuses every _NET_ACTIVE_WINDOW
// request, so no window it maps takes the keyboard. --minimise allows
// minimising: a WM_CHANGE_STATE request to IconicState unmaps the window
// and marks it iconic, and a map request of an iconic window (a client's
// MapRaised, as wmctrl -a sends beside the refused activation) maps it
// again as normal. --no-minimise allows no minimising and ignores the
// request. --minimise-unlisted minimises as --minimise does but lists no
// allowed actions at all, names _NET_WM_STATE_SKIP_TASKBAR among what it
// supports (it keeps a task list, as tiling ones with a task list do) and
// carries out _NET_ACTIVE_WINDOW: an iconic window is mapped again, and
// the window is named active and given the keyboard, as its task list or
// restore key does. Each reports:
//   managed WINDOW     for each map request it carried out
//   iconified WINDOW   for each window it minimised
//   ignored WINDOW     for each minimise request it ignored
//   restored WINDOW    for each iconic window a map request or an
//                      activation brought back
//   activated WINDOW   for each activation carried out
//
// On SIGUSR1 it gives the tray up (its window ends), goes on redirecting the
// root's map requests but drops them, and exits once it has dropped one and
// two seconds have passed (thirty at most). Reports to FILE, one line each,
// flushed:
//   ready              once it manages the screen and owns the tray
//   tray-ended         once the tray is given up
//   dropped WINDOW     for each map request it drops
// Exits with 1 when another window manager runs. libxcb only.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;
constexpr auto kDropAtLeast = std::chrono::seconds(2);
constexpr auto kDropAtMost = std::chrono::seconds(30);

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

xcb_window_t hiddenWindow(xcb_connection_t* connection, const xcb_screen_t& screen) {
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, 0, nullptr);
    return window;
}

bool takeSelection(xcb_connection_t* connection, xcb_window_t owner, xcb_atom_t selection) {
    xcb_set_selection_owner(connection, owner, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply != nullptr && reply->owner == owner;
    std::free(reply);
    return owned;
}

// The check window names itself too, as EWMH asks.
void nameCheckWindow(xcb_connection_t* connection, xcb_window_t root, xcb_window_t check) {
    const xcb_atom_t supportingCheck = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    for (const xcb_window_t window : {root, check}) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, supportingCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    }
    const std::string name = "qvn-test-wm";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, check, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8, static_cast<std::uint32_t>(name.size()), name.data());
}

void announceTray(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t selection, xcb_window_t tray) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = root;
    message.type = atom(connection, "MANAGER");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = selection;
    message.data.data32[2] = tray;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&message));
}

// Carries out a configure request as asked: the values follow the mask's
// bits in order.
void configureAsAsked(xcb_connection_t* connection, const xcb_configure_request_event_t& request) {
    std::array<std::uint32_t, 7> values{};
    std::size_t count = 0;
    const auto add = [&](std::uint16_t bit, std::uint32_t value) {
        if (request.value_mask & bit) values[count++] = value;
    };
    add(XCB_CONFIG_WINDOW_X, static_cast<std::uint32_t>(request.x));
    add(XCB_CONFIG_WINDOW_Y, static_cast<std::uint32_t>(request.y));
    add(XCB_CONFIG_WINDOW_WIDTH, request.width);
    add(XCB_CONFIG_WINDOW_HEIGHT, request.height);
    add(XCB_CONFIG_WINDOW_BORDER_WIDTH, request.border_width);
    add(XCB_CONFIG_WINDOW_SIBLING, request.sibling);
    add(XCB_CONFIG_WINDOW_STACK_MODE, request.stack_mode);
    xcb_configure_window(connection, request.window, request.value_mask, values.data());
}

enum class Minimising { untouched, allowed, refused, unlisted };

struct Atoms {
    xcb_atom_t wmState, changeState, allowedActions, actionMinimize, actionClose, activeWindow, supported,
        skipTaskbar;
};

struct Manager {
    xcb_connection_t* connection;
    xcb_window_t root;
    FILE* report;
    xcb_window_t tray;
    Minimising minimising;
    Atoms atoms;
    std::optional<Clock::time_point> endingSince;
    bool dropped = false;
    std::set<xcb_window_t> iconic;
    // Mapped as asked and not withdrawn since.
    std::set<xcb_window_t> managed;
    // Unmaps of its own not yet seen come back, by window.
    std::map<xcb_window_t, int> ownUnmaps;

    void say(const std::string& line) const {
        std::fprintf(report, "%s\n", line.c_str());
        std::fflush(report);
    }

    void endTray() {
        if (endingSince) return;
        xcb_destroy_window(connection, tray);
        xcb_flush(connection);
        endingSince = Clock::now();
        say("tray-ended");
    }

    bool done() const {
        if (!endingSince) return false;
        const auto ending = Clock::now() - *endingSince;
        return (dropped && ending >= kDropAtLeast) || ending >= kDropAtMost;
    }

    void setState(xcb_window_t window, std::uint32_t state) const {
        const std::array<std::uint32_t, 2> value{state, XCB_WINDOW_NONE};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.wmState, atoms.wmState, 32, 2,
                            value.data());
    }

    void manage(xcb_window_t window) {
        xcb_map_window(connection, window);
        if (minimising == Minimising::untouched) return;
        say("managed " + std::to_string(window));
        managed.insert(window);
        if (iconic.erase(window) > 0) say("restored " + std::to_string(window));
        setState(window, kNormalState);
        std::vector<xcb_atom_t> allowed{atoms.actionClose};
        if (minimising == Minimising::allowed) allowed.push_back(atoms.actionMinimize);
        if (minimising == Minimising::unlisted) allowed.clear();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.allowedActions, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(allowed.size()), allowed.data());
    }

    void minimise(xcb_window_t window) {
        if (minimising != Minimising::allowed && minimising != Minimising::unlisted) {
            say("ignored " + std::to_string(window));
            return;
        }
        if (!iconic.insert(window).second) return;
        ++ownUnmaps[window];
        xcb_unmap_window(connection, window);
        setState(window, kIconicState);
        say("iconified " + std::to_string(window));
    }

    // A client's own unmap withdraws its window.
    void unmapped(xcb_window_t window) {
        if (minimising == Minimising::untouched) return;
        if (const auto own = ownUnmaps.find(window); own != ownUnmaps.end()) {
            if (--own->second == 0) ownUnmaps.erase(own);
            return;
        }
        iconic.erase(window);
        managed.erase(window);
        xcb_delete_property(connection, window, atoms.wmState);
    }

    // Only a window it manages; an iconic one is shown again first.
    void activate(xcb_window_t window) {
        if (minimising != Minimising::unlisted) return;
        if (iconic.contains(window)) {
            manage(window);
        } else if (!managed.contains(window)) {
            return;
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atoms.activeWindow, XCB_ATOM_WINDOW, 32, 1,
                            &window);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        say("activated " + std::to_string(window));
    }

    void handleMessage(const xcb_client_message_event_t& message) {
        if (minimising == Minimising::untouched || message.format != 32) return;
        if (message.type == atoms.changeState && message.data.data32[0] == kIconicState) minimise(message.window);
        if (message.type == atoms.activeWindow) activate(message.window);
    }

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t window = reinterpret_cast<const xcb_map_request_event_t&>(event).window;
            if (endingSince) {
                dropped = true;
                say("dropped " + std::to_string(window));
            } else {
                manage(window);
            }
            break;
        }
        case XCB_CONFIGURE_REQUEST:
            configureAsAsked(connection, reinterpret_cast<const xcb_configure_request_event_t&>(event));
            break;
        case XCB_UNMAP_NOTIFY:
            unmapped(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window);
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
            iconic.erase(window);
            managed.erase(window);
            ownUnmaps.erase(window);
            break;
        }
        case XCB_CLIENT_MESSAGE:
            handleMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
            break;
        default:
            break;
        }
    }
};

int signalDescriptor() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
    return signalfd(-1, &signals, SFD_CLOEXEC);
}

} // namespace

int main(int argc, char** argv) {
    Minimising minimising = Minimising::untouched;
    if (argc == 4 && std::strcmp(argv[3], "--minimise") == 0) minimising = Minimising::allowed;
    if (argc == 4 && std::strcmp(argv[3], "--no-minimise") == 0) minimising = Minimising::refused;
    if (argc == 4 && std::strcmp(argv[3], "--minimise-unlisted") == 0) minimising = Minimising::unlisted;
    if (argc < 3 || argc > 4 || std::strcmp(argv[1], "--report") != 0 ||
        (argc == 4 && minimising == Minimising::untouched)) {
        std::fprintf(stderr, "usage: qvn-test-wm --report FILE [--minimise | --no-minimise | --minimise-unlisted]\n");
        return 2;
    }
    FILE* report = std::fopen(argv[2], "a");
    const int signals = signalDescriptor();
    if (report == nullptr || signals < 0) return 2;

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) return 2;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    const xcb_screen_t& screen = *screens.data;
    const std::string suffix = std::to_string(screenNumber);

    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, screen.root, XCB_CW_EVENT_MASK, &rootMask));
    if (error != nullptr) {
        std::free(error);
        std::fprintf(stderr, "qvn-test-wm: another window manager runs\n");
        return 1;
    }
    const xcb_window_t check = hiddenWindow(connection, screen);
    const xcb_window_t tray = hiddenWindow(connection, screen);
    const xcb_atom_t traySelection = atom(connection, "_NET_SYSTEM_TRAY_S" + suffix);
    if (!takeSelection(connection, check, atom(connection, "WM_S" + suffix)) ||
        !takeSelection(connection, tray, traySelection)) {
        return 1;
    }
    nameCheckWindow(connection, screen.root, check);
    announceTray(connection, screen.root, traySelection, tray);
    xcb_flush(connection);

    const Atoms atoms{atom(connection, "WM_STATE"),
                      atom(connection, "WM_CHANGE_STATE"),
                      atom(connection, "_NET_WM_ALLOWED_ACTIONS"),
                      atom(connection, "_NET_WM_ACTION_MINIMIZE"),
                      atom(connection, "_NET_WM_ACTION_CLOSE"),
                      atom(connection, "_NET_ACTIVE_WINDOW"),
                      atom(connection, "_NET_SUPPORTED"),
                      atom(connection, "_NET_WM_STATE_SKIP_TASKBAR")};
    if (minimising == Minimising::unlisted) {
        const std::array<xcb_atom_t, 3> supported{atoms.activeWindow, atoms.skipTaskbar,
                                                  atom(connection, "_NET_SUPPORTING_WM_CHECK")};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen.root, atoms.supported, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(supported.size()), supported.data());
    }
    Manager manager{connection, screen.root, report, tray, minimising, atoms, std::nullopt, false, {}, {}, {}};
    manager.say("ready");
    while (!manager.done()) {
        std::array<pollfd, 2> waits{{{xcb_get_file_descriptor(connection), POLLIN, 0}, {signals, POLLIN, 0}}};
        // Woken while ending, to end on time.
        ::poll(waits.data(), waits.size(), manager.endingSince ? 100 : -1);
        if (waits[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(signals, &info, sizeof info) == sizeof info) manager.endTray();
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            manager.handle(*event);
            std::free(event);
        }
        xcb_flush(connection);
        if (xcb_connection_has_error(connection) != 0) return 1;
    }
    xcb_disconnect(connection);
    return 0;
}
