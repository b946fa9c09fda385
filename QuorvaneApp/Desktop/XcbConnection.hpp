#pragma once
// A libxcb connection of the app's own to Qt's X server, for watching and
// mending what Qt does not report: its events are read from the Qt event
// loop and handed to one handler. Its own connection leaves Qt's event masks
// alone, and a window that vanishes mid-read gives an error reply that is
// dropped rather than ending the process. Main thread only.

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QSocketNotifier;

namespace qvn {

class XcbConnection {
public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    // On Qt's display when Qt's platform is xcb; none elsewhere, or when no
    // X server answers.
    static std::unique_ptr<XcbConnection> forQtPlatform();
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    int screenNumber() const { return screenNumber_; }
    // Each name's atom, in order; XCB_ATOM_NONE for one the server refused.
    std::vector<xcb_atom_t> atoms(const std::vector<std::string>& names) const;
    // Sends an EWMH request about `window` to the root, as a pager or the
    // window itself asks the window manager.
    void askWindowManager(xcb_window_t window, xcb_atom_t type, const std::vector<std::uint32_t>& data) const;

    // From now on `handle` gets every event, from the Qt event loop.
    void watch(Handler handle);

private:
    XcbConnection(xcb_connection_t* connection, int screenNumber);
    void dispatch();
    void dispatchQueued();

    xcb_connection_t* connection_;
    int screenNumber_;
    xcb_window_t root_ = 0;
    Handler handle_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QObject> blockWatch_;
};

} // namespace qvn
