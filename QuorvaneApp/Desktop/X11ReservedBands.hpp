#pragma once
// The bands of the screen that other clients' docks and panels reserve,
// read from the X server where the window manager publishes no work area
// (a bare server, i3, some stacking managers): there nothing else tells an
// app that a top bar covers the screen's edge. Where a work area is
// published, it already leaves the bands out, and nothing is read.
//
// It reads the root's children and the windows a frame holds, all requests
// of a stage out before any reply is read. A change is told by the maps and
// ends of the root's children (a panel's frame comes and goes with it) and
// by the holders' own band properties; those events reach it only while
// no work area is published. Main thread only.

#include "QuorvaneApp/Desktop/ReservedBand.hpp"
#include "QuorvaneApp/Desktop/XcbConnection.hpp"

#include <xcb/xcb.h>

#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace qvn {

class X11ReservedBands {
public:
    // `own` is the app's panel, whose band is no obstacle to itself.
    // The connection outlives this.
    X11ReservedBands(const XcbConnection& connection, xcb_window_t own);
    X11ReservedBands(const X11ReservedBands&) = delete;
    X11ReservedBands& operator=(const X11ReservedBands&) = delete;

    // Reads whether a work area is published and, where none is, the bands
    // of the shown windows; the holders' band properties are listened to
    // from then on. True when what it found differs from the last reading.
    bool read();
    // Stops listening to the holders.
    void forget();
    // What the bands leave free of `screen` (root coordinates); none where
    // a work area is published or nothing was read.
    std::optional<QRect> freeArea(const QRect& screen) const;
    // The root's events it needs besides its properties.
    std::uint32_t rootEvents() const;
    // Whether `event` may change what read() finds.
    bool concerns(const xcb_generic_event_t& event) const;

private:
    // The window manager's clients, the root's children and the windows
    // they hold: i3 lists no dock among its clients and holds each in a
    // frame of its own, others hold a client deeper in theirs.
    std::vector<xcb_window_t> candidates() const;
    void listenTo(const std::set<xcb_window_t>& holders);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_window_t own_;
    xcb_atom_t workArea_, strut_, strutPartial_, clientList_;
    QSize rootSize_;
    std::optional<std::vector<ReservedBand>> bands_;
    std::set<xcb_window_t> holders_;
};

} // namespace qvn
