/*
 * Starts other clients' windows and real window managers on the suite's X server and asks the
 * server what became of them. A test app reports its mapped windows in a file, which the
 * constructor polls for their ids. The query helpers block for the server's reply and fall back to
 * a plain value when none comes, so they can be polled too. A window manager has its settings
 * written to a private home folder, is then launched with its environment pointed there, and
 * counts as managing once it frames a probe window.
 */
#include "TestWindows.hpp"

#include "QuorvaneApp/Desktop/XcbReplies.hpp"

#include <gtest/gtest.h>
#include <xcb/randr.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace qvn::testing {

// Members are initialised in declaration order, and both the report's path and the bundle's
// property list are made from name_, so name_ has to stay declared first. The unique suffix keeps
// several apps in one folder apart.
TestWindowApp::TestWindowApp(const std::filesystem::path& folder, const std::vector<std::string>& windows,
                             bool withPid)
    : name_("Panes" + uniqueSuffix()),
      report_(folder / (name_ + ".report")),
      bundle_(folder, name_, plistText("CFBundleName", name_) + plistText("CFBundleIdentifier", bundleIdentifier()), "",
              QVN_TEST_WINDOW) {
    std::vector<std::string> arguments{"--report", report_.string()};
    if (!withPid) arguments.push_back("--no-pid");
    arguments.insert(arguments.end(), windows.begin(), windows.end());
    process_ = bundle_.launch(arguments);
    // The ids are known only once the app has reported them, so this counts "window " lines until
    // there is one per requested window. A timeout records a failure but does not stop the
    // constructor; an id that was never reported stays 0.
    EXPECT_TRUE(waitUntil([&] {
        std::size_t mapped = 0;
        for (const std::string& line : lines()) mapped += line.starts_with("window ");
        return mapped == windows.size();
    })) << name_ << " never mapped its windows";
    windows_.resize(windows.size());
    for (const std::string& line : lines()) {
        std::istringstream words(line);
        std::string word;
        std::size_t index = 0;
        xcb_window_t id = 0;
        // A line "window 1 4194305" puts the id 4194305 at index 1, whatever the order of the
        // lines. A "press" line can parse as well but fails the word test, and the range test
        // keeps a stray index from writing past the vector.
        if (words >> word >> index >> id && word == "window" && index < windows_.size()) windows_[index] = id;
    }
}

// Reads the whole file again on every call, so polling sees new lines; a file the app has not
// created yet gives an empty list.
std::vector<std::string> TestWindowApp::lines() const {
    std::ifstream file(report_);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
}

void TestWindowApp::showAgain() const { ::kill(pid(), SIGUSR1); }

std::vector<std::string> TestWindowApp::presses() const {
    std::vector<std::string> result;
    for (const std::string& line : lines()) {
        if (line.starts_with("press ")) result.push_back(line);
    }
    return result;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

void sendRootMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const char* type,
                     std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    xcb::sendToRoot(connection, root, window, internAtom(connection, type), {first, second, third});
    xcb_flush(connection);
}

std::uint32_t cardinalProperty(xcb_connection_t* connection, xcb_window_t window, const char* name) {
    // Accepts a property of any type, because window ids such as _NET_ACTIVE_WINDOW are read this
    // way as well as cardinals. The final 1 asks for a single 32-bit unit.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, internAtom(connection, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr);
    std::uint32_t value = 0;
    // An absent property comes back with format 0 and no bytes, and formats 8 and 16 hold no
    // 32-bit value; the result then stays 0.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        std::memcpy(&value, xcb_get_property_value(reply), 4);
    }
    std::free(reply);
    return value;
}

std::vector<xcb_window_t> stackingOrder(xcb_connection_t* connection, xcb_window_t root) {
    const auto tree =
        xcb::reply<xcb_query_tree_reply_t>(connection, xcb_query_tree(connection, root), xcb_query_tree_reply);
    if (!tree) return {};
    // The array lies inside the reply, so the vector has to copy it before `tree` is freed on
    // return.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

xcb_window_t rootChildOf(xcb_connection_t* connection, xcb_window_t window) {
    // Climbs one parent per round trip. For a client inside a container inside a frame it visits
    // all three and stops at the frame, whose parent is the root. A failed query ends the climb at
    // the window reached so far, and the root, having no parent, is returned itself.
    while (true) {
        const auto tree =
            xcb::reply<xcb_query_tree_reply_t>(connection, xcb_query_tree(connection, window), xcb_query_tree_reply);
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

bool listedByWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
    const std::vector<std::uint32_t> clients = xcb::cardinals(
        xcb::property(connection,
                      xcb::askProperty(connection, root, internAtom(connection, "_NET_CLIENT_LIST_STACKING"), 1 << 16))
            .get());
    return std::ranges::find(clients, window) != clients.end();
}

xcb_window_t inputFocus(xcb_connection_t* connection) {
    // The server may also answer with no focus or with the special value for "the root under the
    // pointer", so the result need not be a real window.
    const auto focus = xcb::reply<xcb_get_input_focus_reply_t>(connection, xcb_get_input_focus(connection),
                                                               xcb_get_input_focus_reply);
    return focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
}

namespace {

// Maps one probe window and waits up to `limit` for a window manager to
// frame it.
bool probeFramed(xcb_connection_t* connection, xcb_window_t root, std::chrono::milliseconds limit) {
    // Override-redirect stays unset, so a running window manager receives the map request and can
    // frame the probe. With none running the probe stays a child of the root until the limit ends
    // the wait.
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 200, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, probe);
    xcb_flush(connection);
    const bool framed = waitUntil(
        [&] {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, probe), nullptr);
            const bool reparented = tree != nullptr && tree->parent != root;
            std::free(tree);
            return reparented;
        },
        limit);
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    return framed;
}

} // namespace

// A probe mapped while the window manager is still starting can fall
// between its scan of the existing windows and its taking over of new
// ones, and is never framed: each round maps a fresh probe.
bool waitUntilManaged(xcb_connection_t* connection, xcb_window_t root) {
    // The deadline is looked at between rounds, so a round begun just before it still runs its
    // course.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (probeFramed(connection, root, std::chrono::seconds(2))) return true;
    }
    return false;
}

namespace {

// A kind and its "NoTray" twin share a command; the settings that writeSettings puts in `home`
// tell them apart. With dbus-run-session the window manager gets a session bus that ends with it.
// The switch has no default, so a compiler can warn about a kind added without a command.
std::vector<std::string> windowManagerCommand(WindowManagerKind kind, const std::filesystem::path& home) {
    switch (kind) {
    case WindowManagerKind::Openbox: return {"/usr/bin/openbox", "--sm-disable"};
    case WindowManagerKind::Icewm:
    case WindowManagerKind::IcewmNoTray: return {"/usr/bin/icewm"};
    case WindowManagerKind::Fluxbox:
    case WindowManagerKind::FluxboxNoTray: return {"/usr/bin/fluxbox"};
    case WindowManagerKind::Xfwm4: return {"/usr/bin/dbus-run-session", "--", "/usr/bin/xfwm4", "--compositor=off"};
    case WindowManagerKind::I3:
    case WindowManagerKind::I3NoTray: return {"/usr/bin/i3", "-c", (home / "i3.config").string()};
    case WindowManagerKind::Kwin:
        return {"/usr/bin/dbus-run-session", "--", "/usr/bin/env", "KWIN_COMPOSE=N", "/usr/bin/kwin_x11"};
    // Keeps a minimised window mapped.
    case WindowManagerKind::Mutter: return {"/usr/bin/dbus-run-session", "--", "/usr/bin/mutter", "--x11"};
    // Tiles, keeps a task list and lists no allowed actions.
    case WindowManagerKind::Awesome: return {"/usr/bin/awesome"};
    }
    return {};
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The settings each window manager reads from its home folder.
void writeSettings(WindowManagerKind kind, const std::filesystem::path& home) {
    if (kind == WindowManagerKind::IcewmNoTray) writeFile(home / ".icewm/preferences", "TaskBarEnableSystemTray=0\n");
    if (kind == WindowManagerKind::Fluxbox || kind == WindowManagerKind::FluxboxNoTray) {
        const std::string tools = kind == WindowManagerKind::Fluxbox ? "workspacename, iconbar, systemtray, clock"
                                                                     : "workspacename, iconbar, clock";
        writeFile(home / ".fluxbox/init", "session.screen0.toolbar.tools: " + tools + "\n");
    }
    if (kind == WindowManagerKind::I3 || kind == WindowManagerKind::I3NoTray) {
        // Its socket in the home folder; without a bar block it runs none.
        const std::string bar = kind == WindowManagerKind::I3 ? "bar {\n    tray_output primary\n}\n" : "";
        // The socket's path is the one i3Command connects to, so the two have to change together.
        writeFile(home / "i3.config", "# i3 config file (v4)\nfont pango:DejaVu Sans 9\nipc-socket " +
                                          (home / "i3.ipc").string() + "\n" + bar);
    }
}

// Xvfb names no output primary, where a user's desktop mostly does: i3bar
// puts the tray configured for "primary" on none until one is.
void makeAnOutputPrimary() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The server takes the request from a client that has said which
    // version it speaks.
    const auto version = xcb::reply<xcb_randr_query_version_reply_t>(
        connection, xcb_randr_query_version(connection, 1, 3), xcb_randr_query_version_reply);
    const auto resources = xcb::reply<xcb_randr_get_screen_resources_current_reply_t>(
        connection, xcb_randr_get_screen_resources_current(connection, root),
        xcb_randr_get_screen_resources_current_reply);
    if (version && resources && xcb_randr_get_screen_resources_current_outputs_length(resources.get()) > 0) {
        const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
        // The checked request waits for the server's verdict, so the output is primary before this
        // connection closes and i3 is launched.
        const xcb::Owned<xcb_generic_error_t> error(
            xcb_request_check(connection, xcb_randr_set_output_primary_checked(connection, root, output)));
        EXPECT_FALSE(error) << "the X server kept no output primary";
    }
    xcb_disconnect(connection);
}

} // namespace

// The settings are written before the first start, as the window manager reads them when it comes
// up; a later stop and start finds the same folder.
WindowManager::WindowManager(WindowManagerKind kind) : kind_(kind) {
    writeSettings(kind_, home_.path());
    start();
}

// The suite fixture waits for a tray owner when this is true, so a kind listed here that brings up
// no tray would fail its tests.
bool WindowManager::hasTray() const {
    return kind_ == WindowManagerKind::Icewm || kind_ == WindowManagerKind::Fluxbox || kind_ == WindowManagerKind::I3;
}

// A running window manager has to be stopped first: the new process is launched before the
// assignment lets go of the old one, and X lets only one client manage a screen's windows at a
// time.
void WindowManager::start() {
    const std::vector<std::string> ownFolders{"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME="};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        const auto own = [&](const std::string& prefix) { return text.starts_with(prefix); };
        // The prefixes include the "=", so "HOME=" drops HOME but keeps a variable such as
        // HOMEPAGE. The rest passes through, including the DISPLAY that leads to the suite's
        // server.
        if (std::none_of(ownFolders.begin(), ownFolders.end(), own)) environment.emplace_back(text);
    }
    for (const std::string& prefix : ownFolders) environment.push_back(prefix + home_.path().string());
    if (kind_ == WindowManagerKind::I3) makeAnOutputPrimary();
    process_ = std::make_unique<ChildGroup>(windowManagerCommand(kind_, home_.path()), environment,
                                            home_ / "window-manager.log");
}

void WindowManager::stop() { process_.reset(); }

// i3's own protocol: "i3-ipc", the payload's length and the message's
// type (0: run a command) in native order, then the payload; the reply
// comes the same way.
bool WindowManager::i3Command(const std::string& command) const {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (home_ / "i3.ipc").string();
    // The address is zeroed and its last byte held back, so the path stays null-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    std::string message = "i3-ipc";
    // For the command "kill" the message has 6 + 4 + 4 + 4 = 18 bytes: the magic text, the length
    // 4, the type 0 and the command.
    const std::array<std::uint32_t, 2> header{static_cast<std::uint32_t>(command.size()), 0};
    message.append(reinterpret_cast<const char*>(header.data()), sizeof header);
    message += command;
    std::string reply;
    // A failed socket, connection or incomplete write skips the reading; the reply stays empty and
    // the result is false.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::write(socket, message.data(), message.size()) == static_cast<ssize_t>(message.size())) {
        std::array<char, 4096> buffer{};
        // One reply, read until i3 has sent its whole payload.
        for (ssize_t got = 0; (got = ::read(socket, buffer.data(), buffer.size())) > 0;) {
            reply.append(buffer.data(), static_cast<std::size_t>(got));
            std::uint32_t length = 0;
            // The reply's head takes 14 bytes with the payload's length at offset 6, and one read
            // may deliver less than that, so the length is decoded only once the head is in.
            if (reply.size() >= 14) std::memcpy(&length, reply.data() + 6, sizeof length);
            // For an 18-byte payload the loop ends at 32 bytes. i3 keeps the connection open after
            // its answer, so reading on would block.
            if (reply.size() >= 14 && reply.size() >= 14 + length) break;
        }
    }
    ::close(socket);
    return reply.find("\"success\":true") != std::string::npos;
}

xcb_window_t trayOwner(xcb_connection_t* connection) {
    const auto owner = xcb::reply<xcb_get_selection_owner_reply_t>(
        connection, xcb_get_selection_owner(connection, internAtom(connection, "_NET_SYSTEM_TRAY_S0")),
        xcb_get_selection_owner_reply);
    return owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
}

bool waitForTray(xcb_connection_t* connection) {
    return waitUntil([&] { return trayOwner(connection) != XCB_WINDOW_NONE; });
}

} // namespace qvn::testing
