/*
 * Follows whether a system tray is running on the screen, by tracking the owner of the tray's
 * selection. A MANAGER message announces a new owner and a DestroyNotify the end of the current
 * one; both lead to `follow()`, which asks the server afresh and updates `owner_`. `report()` then
 * runs the callback only if the tray's presence changed.
 */
#include "QuorvaneApp/Desktop/X11TrayWatch.hpp"

#include "QuorvaneApp/Desktop/XcbReplies.hpp"

#include <string>
#include <utility>

namespace qvn {

std::unique_ptr<X11TrayWatch> X11TrayWatch::forQtPlatform(std::function<void(bool)> changed) {
    auto connection = XcbConnection::forQtPlatform();
    if (!connection) return nullptr;
    return std::unique_ptr<X11TrayWatch>(new X11TrayWatch(std::move(connection), std::move(changed)));
}

X11TrayWatch::X11TrayWatch(std::unique_ptr<XcbConnection> connection, std::function<void(bool)> changed)
    : connection_(std::move(connection)), changed_(std::move(changed)) {
    // The selection is named per screen: screen 0 gives `_NET_SYSTEM_TRAY_S0`.
    const std::vector<xcb_atom_t> atoms =
        connection_->atoms({"_NET_SYSTEM_TRAY_S" + std::to_string(connection_->screenNumber()), "MANAGER"});
    selection_ = atoms[0];
    manager_ = atoms[1];
    // MANAGER goes to the root's structure listeners.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Selected before the first `follow()`, so a tray that starts just after that query is still
    // announced.
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
    // The result is dropped: the callback does not run for the state found at the start.
    follow();
    connection_->watch([this](const xcb_generic_event_t& event) { handle(event); });
}

void X11TrayWatch::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        // Other selections' managers announce themselves with MANAGER too; the second data field
        // names the selection taken.
        if (message.type == manager_ && message.data.data32[1] == selection_) report(follow());
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == owner_) report(follow());
        break;
    default:
        break;
    }
}

void X11TrayWatch::report(bool changed) const {
    if (changed && changed_) changed_(present());
}

bool X11TrayWatch::follow() {
    xcb_connection_t* c = connection_->get();
    const auto answer = xcb::reply<xcb_get_selection_owner_reply_t>(c, xcb_get_selection_owner(c, selection_),
                                                                    xcb_get_selection_owner_reply);
    const xcb_window_t owner = answer ? answer->owner : xcb_window_t{XCB_WINDOW_NONE};
    // The owner already followed is not watched again.
    if (owner == owner_) return false;
    // Taken before `owner_` is overwritten. When one tray directly replaces another, presence is
    // the same before and after, so the result is false although the new owner is now watched.
    const bool was = present();
    owner_ = owner;
    if (owner_ != XCB_WINDOW_NONE) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, owner_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        // Gone before it was watched: no DestroyNotify will tell.
        if (!xcb::reply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, owner_),
                                                           xcb_get_window_attributes_reply)) {
            owner_ = XCB_WINDOW_NONE;
        }
    }
    return present() != was;
}

} // namespace qvn
