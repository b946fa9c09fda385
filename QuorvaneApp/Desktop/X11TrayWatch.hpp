#pragma once
// Whether a system tray runs on the screen, followed as it comes and goes:
// a tray takes the selection _NET_SYSTEM_TRAY_S<screen> and announces itself
// with a MANAGER message to the root, and it goes with the window that owns
// the selection (its panel ended or restarted). Main thread only.

#include "QuorvaneApp/Desktop/XcbConnection.hpp"

#include <functional>
#include <memory>

namespace qvn {

class X11TrayWatch {
public:
    // `changed` gets whether a tray runs, each time that changes. None off
    // X11.
    static std::unique_ptr<X11TrayWatch> forQtPlatform(std::function<void(bool)> changed);

    bool present() const { return owner_ != XCB_WINDOW_NONE; }

private:
    X11TrayWatch(std::unique_ptr<XcbConnection> connection, std::function<void(bool)> changed);
    void handle(const xcb_generic_event_t& event);
    // Reads the selection's owner and watches for its end; whether a tray
    // came or went.
    bool follow();
    void report(bool changed) const;

    std::unique_ptr<XcbConnection> connection_;
    std::function<void(bool)> changed_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
};

} // namespace qvn
