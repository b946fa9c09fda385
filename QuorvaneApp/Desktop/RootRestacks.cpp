#include "QuorvaneApp/Desktop/RootRestacks.hpp"

namespace qvn {

bool RootRestacks::restacks(const xcb_generic_event_t& event, bool watches) {
    switch (event.response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (notify.event != root_) return false;
        std::optional<xcb_window_t>& below = children_[notify.window].below;
        const bool restacked = below != notify.above_sibling;
        below = notify.above_sibling;
        return restacked && others(notify.window, watches);
    }
    case XCB_MAP_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        return notify.event == root_ && others(notify.window, watches);
    }
    case XCB_UNMAP_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        return notify.event == root_ && others(notify.window, watches);
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_circulate_notify_event_t&>(event);
        return notify.event == root_ && others(notify.window, watches);
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (notify.event == root_) children_.erase(notify.window);
        return false;
    }
    case XCB_REPARENT_NOTIFY: {
        // A window framed by the window manager is no child of the root
        // any more; its frame is.
        const auto& notify = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (notify.event == root_ && notify.parent != root_) children_.erase(notify.window);
        return false;
    }
    default: return false;
    }
}

bool RootRestacks::others(xcb_window_t window, bool watches) {
    if (!watches) return false;
    std::optional<bool>& own = children_[window].own;
    if (!own) own = isOwn_(window);
    return !*own;
}

} // namespace qvn
