// qvn-test-window: plain X11 windows for tests of what the app reads of
// other apps' windows.
//
//   qvn-test-window [--no-pid] [--report FILE] X,Y,WIDTH,HEIGHT,RRGGBB ...
//
// Opens one window per geometry, at that place (asked of a window manager
// too) and painted by the server in that colour, with WM_NAME,
// WM_CLIENT_MACHINE and, unless --no-pid, _NET_WM_PID. Reports to FILE
// (standard output by default), one line each, flushed:
//   window INDEX ID      once each window has been mapped
//   press INDEX X Y      for each button press, in window coordinates
// On SIGUSR1 it maps each of its windows again, as an app that shows its
// window once more does, whatever sent it away.
// Runs until it is killed or the server goes away. libxcb only.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Geometry {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t colour = 0;
};

bool parse(const char* argument, Geometry& geometry) {
    int x = 0, y = 0;
    unsigned width = 0, height = 0, colour = 0;
    if (std::sscanf(argument, "%d,%d,%u,%u,%6x", &x, &y, &width, &height, &colour) != 5) return false;
    geometry = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                static_cast<std::uint16_t>(height), colour};
    return width > 0 && height > 0;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, const std::string& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

// WM_NORMAL_HINTS with a place and size the user chose, which a window
// manager keeps.
void setPlace(xcb_connection_t* connection, xcb_window_t window, const Geometry& geometry) {
    constexpr std::uint32_t userPosition = 1, userSize = 2;
    std::array<std::uint32_t, 18> hints{};
    hints[0] = userPosition | userSize;
    hints[1] = static_cast<std::uint32_t>(geometry.x);
    hints[2] = static_cast<std::uint32_t>(geometry.y);
    hints[3] = geometry.width;
    hints[4] = geometry.height;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, hints.size(), hints.data());
}

// Reports each window's first map and every button press.
void handleEvent(const xcb_generic_event_t& event, const std::vector<xcb_window_t>& windows,
                 std::vector<bool>& reported, FILE* report) {
    const std::uint8_t type = event.response_type & 0x7F;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (type == XCB_MAP_NOTIFY && reinterpret_cast<const xcb_map_notify_event_t&>(event).window == windows[i] &&
            !reported[i]) {
            reported[i] = true;
            std::fprintf(report, "window %zu %u\n", i, windows[i]);
        }
        const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (type == XCB_BUTTON_PRESS && press.event == windows[i]) {
            std::fprintf(report, "press %zu %d %d\n", i, press.event_x, press.event_y);
        }
    }
    std::fflush(report);
}

} // namespace

int main(int argc, char** argv) {
    bool withPid = true;
    FILE* report = stdout;
    std::vector<Geometry> geometries;
    for (int i = 1; i < argc; ++i) {
        Geometry geometry;
        if (std::strcmp(argv[i], "--no-pid") == 0) {
            withPid = false;
        } else if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
            report = std::fopen(argv[++i], "a");
            if (report == nullptr) return 2;
        } else if (parse(argv[i], geometry)) {
            geometries.push_back(geometry);
        } else {
            std::fprintf(stderr, "qvn-test-window: cannot read %s\n", argv[i]);
            return 2;
        }
    }

    sigset_t showAgain;
    sigemptyset(&showAgain);
    sigaddset(&showAgain, SIGUSR1);
    if (sigprocmask(SIG_BLOCK, &showAgain, nullptr) != 0) return 1;
    const int signals = signalfd(-1, &showAgain, SFD_CLOEXEC);
    if (signals < 0) return 1;

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t wmPid = atom(connection, "_NET_WM_PID");
    std::array<char, HOST_NAME_MAX + 1> host{};
    ::gethostname(host.data(), host.size() - 1);

    std::vector<xcb_window_t> windows;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const Geometry& g = geometries[i];
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t values[] = {g.colour,
                                        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, g.x, g.y, g.width, g.height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        setText(connection, window, XCB_ATOM_WM_NAME, "qvn-test-window " + std::to_string(i));
        setText(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, host.data());
        setPlace(connection, window, g);
        if (withPid) {
            const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        xcb_map_window(connection, window);
        windows.push_back(window);
    }
    xcb_flush(connection);

    std::vector<bool> reported(windows.size(), false);
    while (xcb_connection_has_error(connection) == 0) {
        std::array<pollfd, 2> waits{{{xcb_get_file_descriptor(connection), POLLIN, 0}, {signals, POLLIN, 0}}};
        ::poll(waits.data(), waits.size(), -1);
        if (waits[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(signals, &info, sizeof info) == sizeof info) {
                for (const xcb_window_t window : windows) xcb_map_window(connection, window);
                xcb_flush(connection);
            }
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            handleEvent(*event, windows, reported, report);
            std::free(event);
        }
    }
    xcb_disconnect(connection);
    return 0;
}
