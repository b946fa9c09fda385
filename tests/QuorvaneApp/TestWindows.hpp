#pragma once
// Other clients' windows for the X11 desktop's suites: a test app that runs
// qvn-test-window from a bundle of its own, and the few requests a test
// makes of the X server itself (stacking, mapping, window-manager
// messages).

#include "support/ChildGroup.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qvn::testing {

class TestWindowApp {
public:
    // "X,Y,WIDTH,HEIGHT,RRGGBB" per window; waits until all are mapped.
    TestWindowApp(const std::filesystem::path& folder, const std::vector<std::string>& windows, bool withPid = true);

    pid_t pid() const { return process_->pid(); }
    const std::string& name() const { return name_; }
    std::string bundleIdentifier() const { return "com.qvn.test." + name_; }
    const std::vector<xcb_window_t>& windows() const { return windows_; }
    // The app maps each of its windows again, as an app that shows itself
    // does.
    void showAgain() const;
    // The lines "press INDEX X Y" reported so far.
    std::vector<std::string> presses() const;

private:
    std::vector<std::string> lines() const;

    std::string name_;
    std::filesystem::path report_;
    FakeAppBundle bundle_;
    std::unique_ptr<ChildGroup> process_;
    std::vector<xcb_window_t> windows_;
};

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);
// A window-manager request about `window`, sent to the root as EWMH asks.
void sendRootMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const char* type,
                     std::uint32_t first, std::uint32_t second = 0, std::uint32_t third = 0);
// The first 32-bit value of a window's property; 0 when absent.
std::uint32_t cardinalProperty(xcb_connection_t* connection, xcb_window_t window, const char* name);
// The root's children, bottom to top, as the server stacks them.
std::vector<xcb_window_t> stackingOrder(xcb_connection_t* connection, xcb_window_t root);
// The root's child that holds `window`: the window manager's frame around
// it, or the window itself while unframed.
xcb_window_t rootChildOf(xcb_connection_t* connection, xcb_window_t window);
// Whether the window manager lists `window` among the clients it stacks
// (_NET_CLIENT_LIST_STACKING): it may frame a window well before it lists
// it, and the app's window list reads that list.
bool listedByWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window);
// The window that has the input focus.
xcb_window_t inputFocus(xcb_connection_t* connection);

// Maps a probe window until a window manager has framed it (for thirty
// seconds at most: a window manager that has only just started may take a
// while to manage windows); false when none did.
bool waitUntilManaged(xcb_connection_t* connection, xcb_window_t root);

// The window managers users run the app under. Icewm and fluxbox keep
// their taskbar, and a system tray in it unless the kind says "NoTray", at
// the bottom of the screen; xfwm4 runs without its compositor. I3 tiles
// and has no minimised state; its bar (i3bar, at the bottom) holds the
// tray on the primary output, and I3NoTray runs with no bar at all. Kwin
// and mutter run as X11 window managers without compositing; kwin neither
// answers _NET_REQUEST_FRAME_EXTENTS nor publishes a work area. Mutter keeps
// a minimised window mapped; awesome tiles, keeps a task list and lists no
// allowed actions.
enum class WindowManagerKind { Openbox, Icewm, IcewmNoTray, Fluxbox, FluxboxNoTray, Xfwm4, I3, I3NoTray, Kwin, Mutter, Awesome };

// A window manager on the suite's X server with a home folder of its own,
// for a suite to start once and end (with every process it started, by its
// process group) after its last test.
class WindowManager {
public:
    explicit WindowManager(WindowManagerKind kind);

    WindowManagerKind kind() const { return kind_; }
    bool hasTray() const;
    // Ends the window manager and starts it again, as a user restarts a
    // panel; the tray goes and comes back with it.
    void restart();
    void stop();
    void start();
    // An i3 command through its socket (as i3-msg sends it); true when i3
    // carried it out. I3 kinds only.
    bool i3Command(const std::string& command) const;

private:
    WindowManagerKind kind_;
    TempDir home_;
    std::unique_ptr<ChildGroup> process_;
};

// The window that owns the screen's system-tray selection; none without a
// tray.
xcb_window_t trayOwner(xcb_connection_t* connection);
// Waits (ten seconds at most) until a tray owns the selection.
bool waitForTray(xcb_connection_t* connection);

// A suite over `Base` (a fixture with an X11Desktop `desktop_`) with a
// window manager of `Kind` started once for the suite and ended by its pid
// after the last test; each test begins once it manages windows (and, for
// a kind with a tray, once the tray is up).
template <class Base, WindowManagerKind Kind>
class WithWindowManager : public Base {
protected:
    static void SetUpTestSuite() { windowManager_ = std::make_unique<WindowManager>(Kind); }
    static void TearDownTestSuite() { windowManager_.reset(); }

    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        if (!windowManagerReady_) {
            windowManagerReady_ = waitUntilManaged(this->desktop_->connection(), this->desktop_->root()) &&
                                  (!windowManager_->hasTray() || waitForTray(this->desktop_->connection()));
        }
        ASSERT_TRUE(windowManagerReady_) << "the window manager did not start";
    }

    std::uint32_t activeWindow() const {
        return cardinalProperty(this->desktop_->connection(), this->desktop_->root(), "_NET_ACTIVE_WINDOW");
    }

    static inline std::unique_ptr<WindowManager> windowManager_;
    static inline bool windowManagerReady_ = false;
};

template <class Base>
using WithOpenbox = WithWindowManager<Base, WindowManagerKind::Openbox>;

} // namespace qvn::testing
