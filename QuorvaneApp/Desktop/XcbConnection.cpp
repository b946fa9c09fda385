/*
 * Connects to the X server, finds the root window of the chosen screen and passes incoming events
 * to one handler. After watch(), events take two paths: dispatch() runs when the socket turns
 * readable, and dispatchQueued() runs just before the event loop sleeps. Both drain everything
 * they find, calling the handler once per event.
 */
#include "QuorvaneApp/Desktop/XcbConnection.hpp"

#include "QuorvaneApp/Desktop/XcbReplies.hpp"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <utility>

namespace qvn {

std::unique_ptr<XcbConnection> XcbConnection::forQtPlatform() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        // xcb_connect returns an object even when it fails, so a failed connection has to be
        // released too.
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<XcbConnection>(new XcbConnection(connection, screenNumber));
}

XcbConnection::XcbConnection(xcb_connection_t* connection, int screenNumber)
    : connection_(connection), screenNumber_(screenNumber) {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Screens are listed in number order: screen 0 takes no step, screen 2 takes two.
    for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
}

XcbConnection::~XcbConnection() {
    // Both callbacks poll connection_, and the notifier watches its descriptor, so they go before
    // the disconnect closes it.
    notifier_.reset();
    blockWatch_.reset();
    xcb_disconnect(connection_);
}

std::vector<xcb_atom_t> XcbConnection::atoms(const std::vector<std::string>& names) const {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    // Every request is sent before the first reply is awaited, so many names cost about one round
    // trip instead of one each.
    for (const std::string& name : names) {
        cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    }
    std::vector<xcb_atom_t> atoms;
    for (const auto cookie : cookies) {
        const auto answer = xcb::reply<xcb_intern_atom_reply_t>(connection_, cookie, xcb_intern_atom_reply);
        atoms.push_back(answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    return atoms;
}

void XcbConnection::askWindowManager(xcb_window_t window, xcb_atom_t type,
                                     const std::vector<std::uint32_t>& data) const {
    xcb::sendToRoot(connection_, root_, window, type, data);
    // sendToRoot only queues the message; without the flush it could sit in the output buffer.
    xcb_flush(connection_);
}

void XcbConnection::watch(Handler handle) {
    handle_ = std::move(handle);
    // A later call just swaps the handler, since the connected callbacks read handle_ afresh for
    // each event.
    if (notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatch(); });
    // A reply read meanwhile may have brought events along, which the
    // socket no longer announces: they are handled before the loop sleeps.
    blockWatch_ = std::make_unique<QObject>();
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, blockWatch_.get(),
                         [this] { dispatchQueued(); });
    }
    // Events read off the socket before the notifier existed would not make it fire, so they are
    // drained now.
    dispatch();
}

void XcbConnection::dispatch() {
    while (xcb::Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) handle_(*event);
}

void XcbConnection::dispatchQueued() {
    while (xcb::Owned<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection_)}) handle_(*event);
}

} // namespace qvn
