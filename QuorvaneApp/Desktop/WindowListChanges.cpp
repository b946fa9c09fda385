/*
 * Turns each X event into the parts of a window list that need a new read, or an empty Stale when
 * nothing tracked changed. The state carried between events is shapes_, the last geometry seen for
 * children of the root; reshaped() compares against it to tell a mere restack from a move or
 * resize. Create events fill it and destroy events clear it, so events have to be passed in as
 * they arrived.
 */
#include "QuorvaneApp/Desktop/WindowListChanges.hpp"

namespace qvn {
namespace {

using Stale = WindowListChanges::Stale;

// The order, and with `everyWindow` every window's facts.
Stale staleOrder(bool order, bool everyWindow = false) {
    Stale stale;
    stale.order = order;
    stale.everyWindow = everyWindow;
    return stale;
}

Stale staleWindow(xcb_window_t window) {
    Stale stale;
    stale.window = window;
    return stale;
}

// Which windows show depends on the desktop.
Stale staleDesktop() {
    Stale stale;
    stale.desktop = true;
    stale.everyWindow = true;
    return stale;
}

} // namespace

WindowListChanges::WindowListChanges(xcb_window_t root, xcb_atom_t stackingList, xcb_atom_t currentDesktop)
    : root_(root), stackingList_(stackingList), currentDesktop_(currentDesktop) {}

WindowListChanges::Stale WindowListChanges::stale(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window != root_) return staleWindow(notify.window);
        if (notify.atom == stackingList_) return staleOrder(true);
        if (notify.atom == currentDesktop_) return staleDesktop();
        return {};
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (notify.event != root_) return {};
        const Shape shape{notify.x, notify.y, notify.width, notify.height, notify.border_width};
        // The order counts as stale either way. A window last seen as 800x600 at 10,20 that is
        // only raised reports the same shape and leaves everyWindow false; at 11,20 it sets it.
        return staleOrder(true, reshaped(notify.window, shape));
    }
    case XCB_CIRCULATE_NOTIFY:
        return staleOrder(reinterpret_cast<const xcb_circulate_notify_event_t&>(event).event == root_);
    case XCB_CREATE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_create_notify_event_t&>(event);
        if (notify.parent != root_) return {};
        // Called only to store the shape: a later configure event with the same geometry then
        // makes just the order stale.
        reshaped(notify.window, {notify.x, notify.y, notify.width, notify.height, notify.border_width});
        return staleOrder(true);
    }
    case XCB_MAP_NOTIFY: {
        const bool ofRoot = reinterpret_cast<const xcb_map_notify_event_t&>(event).event == root_;
        // An event not reported through the root leaves both flags false, which equals an empty
        // Stale.
        return staleOrder(ofRoot, ofRoot);
    }
    case XCB_UNMAP_NOTIFY: {
        const bool ofRoot = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).event == root_;
        return staleOrder(ofRoot, ofRoot);
    }
    case XCB_REPARENT_NOTIFY: {
        const bool ofRoot = reinterpret_cast<const xcb_reparent_notify_event_t&>(event).event == root_;
        return staleOrder(ofRoot, ofRoot);
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (notify.event != root_) return {};
        // A later window may get the same id and must not be compared with this one's shape.
        shapes_.erase(notify.window);
        return staleOrder(true, true);
    }
    default: return {};
    }
}

bool WindowListChanges::reshaped(xcb_window_t window, const Shape& shape) {
    // try_emplace leaves an existing entry untouched, so `at` still holds the previous shape for
    // the comparison.
    const auto [at, inserted] = shapes_.try_emplace(window, shape);
    if (inserted) return true;
    if (at->second == shape) return false;
    at->second = shape;
    return true;
}

} // namespace qvn
