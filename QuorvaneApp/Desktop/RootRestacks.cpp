/*
 * Replays the notifications about the root's children into a bottom-to-top list and judges from
 * them whether another client's window was restacked. Where an event changes the order, restacks()
 * updates the list before it asks others(), so the order stays current even while nobody watches.
 * onTop() reads the same list, so events have to be passed in as they arrived, and both share the
 * ownership answers cached in own_.
 */
#include "QuorvaneApp/Desktop/RootRestacks.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace qvn {

RootRestacks::RootRestacks(xcb_window_t root, std::vector<xcb_window_t> bottomToTop, OwnWindow isOwn)
    : root_(root), isOwn_(std::move(isOwn)), order_(std::move(bottomToTop)) {}

bool RootRestacks::restacks(const xcb_generic_event_t& event, bool watches) {
    // The top bit only marks an event that a client sent; with it masked off, such an event is
    // handled like the server's own.
    switch (event.response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // place() has to run before others(): the other way round, a move of an own or unwatched
        // window would be missing from the list.
        return notify.event == root_ && place(notify.window, notify.above_sibling) && others(notify.window, watches);
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
        if (notify.event != root_) return false;
        remove(notify.window);
        if (notify.place == XCB_PLACE_ON_TOP) {
            order_.push_back(notify.window);
        } else {
            order_.insert(order_.begin(), notify.window);
        }
        return others(notify.window, watches);
    }
    case XCB_MAP_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        return notify.event == root_ && others(notify.window, watches);
    }
    case XCB_UNMAP_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        return notify.event == root_ && others(notify.window, watches);
    }
    case XCB_CREATE_NOTIFY: {
        // A new window starts on top of its siblings, unmapped.
        const auto& notify = reinterpret_cast<const xcb_create_notify_event_t&>(event);
        if (notify.parent == root_) place(notify.window, order_.empty() ? xcb_window_t{XCB_WINDOW_NONE} : order_.back());
        return false;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (notify.event == root_) {
            remove(notify.window);
            // The server may give this id to a new window of another client, so the cached answer
            // goes with the old window.
            own_.erase(notify.window);
        }
        return false;
    }
    case XCB_REPARENT_NOTIFY: {
        // A window framed by the window manager is no child of the root
        // any more; its frame is. One given back to the root goes on top.
        const auto& notify = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (notify.event != root_) return false;
        remove(notify.window);
        if (notify.parent == root_) order_.push_back(notify.window);
        return false;
    }
    default: return false;
    }
}

bool RootRestacks::place(xcb_window_t window, xcb_window_t sibling) {
    const auto at = std::ranges::find(order_, window);
    // Stays empty for a window not in the list; that differs from any sibling, XCB_WINDOW_NONE
    // included, so the result is true.
    std::optional<xcb_window_t> below;
    if (at != order_.end()) {
        below = at == order_.begin() ? xcb_window_t{XCB_WINDOW_NONE} : *(at - 1);
        order_.erase(at);
    }
    if (sibling == XCB_WINDOW_NONE) {
        order_.insert(order_.begin(), window);
    } else {
        const auto over = std::ranges::find(order_, sibling);
        order_.insert(over == order_.end() ? over : over + 1, window);
    }
    // With the order A, B, C, putting B above C gives A, C, B and true, as A was below it; B above
    // A lands where it was and gives false.
    return below != sibling;
}

void RootRestacks::remove(xcb_window_t window) { std::erase(order_, window); }

bool RootRestacks::others(xcb_window_t window, bool watches) { return watches && !own(window); }

bool RootRestacks::own(xcb_window_t window) {
    const auto known = own_.find(window);
    if (known != own_.end()) return known->second;
    const bool own = isOwn_(window);
    own_.emplace(window, own);
    return own;
}

bool RootRestacks::onTop(xcb_window_t window) {
    const auto at = std::ranges::find(order_, window);
    if (at == order_.end()) return false;
    // With nothing above, this is true. Unmapped windows keep their place in the list, so another
    // client's unmapped window higher up still makes it false.
    return std::all_of(at + 1, order_.end(), [this](xcb_window_t above) { return own(above); });
}

} // namespace qvn
