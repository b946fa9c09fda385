#include "QuorvaneApp/Desktop/X11PanelKeeper.hpp"

#include "QuorvaneApp/Desktop/XcbReplies.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace qvn {
namespace {

// A request from an application, as EWMH tells it from a pager's.
constexpr std::uint32_t kFromApplication = 1;

// _NET_WM_STATE's request to add states.
constexpr std::uint32_t kAddState = 1;

bool holds(const std::vector<std::uint32_t>& values, std::uint32_t value) {
    return std::ranges::find(values, value) != values.end();
}

} // namespace

struct X11PanelKeeper::Atoms {
    xcb_atom_t wmState, netWmState, hidden, wmDesktop, cardinal, strut, strutPartial, currentDesktop, wmCheck,
        skipTaskbar, skipPager;
};

std::unique_ptr<X11PanelKeeper> X11PanelKeeper::forQtPlatform(xcb_window_t window,
                                                              std::function<void()> freeAreaChanged) {
    auto connection = XcbConnection::forQtPlatform();
    if (!connection) return nullptr;
    return std::unique_ptr<X11PanelKeeper>(
        new X11PanelKeeper(std::move(connection), window, std::move(freeAreaChanged)));
}

// Qt adds its own states to those the window holds when it maps it: the
// marks must be on the server before Qt asks, so this waits for the server.
X11PanelKeeper::X11PanelKeeper(std::unique_ptr<XcbConnection> connection, xcb_window_t window,
                               std::function<void()> freeAreaChanged)
    : connection_(std::move(connection)), window_(window), bands_(*connection_, window),
      freeAreaChanged_(std::move(freeAreaChanged)) {
    const std::vector<xcb_atom_t> atoms = connection_->atoms(
        {"WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_DESKTOP", "CARDINAL", "_NET_WM_STRUT",
         "_NET_WM_STRUT_PARTIAL", "_NET_CURRENT_DESKTOP", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_STATE_SKIP_TASKBAR",
         "_NET_WM_STATE_SKIP_PAGER"});
    atoms_ = std::make_unique<Atoms>(Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6],
                                           atoms[7], atoms[8], atoms[9], atoms[10]});
    xcb_connection_t* c = connection_->get();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atoms_->wmDesktop, atoms_->cardinal, 32, 1,
                        &xcb::kEveryDesktop);
    markSkipped(xcb::cardinals(xcb::property(c, xcb::askProperty(c, window_, atoms_->netWmState, 32)).get()));
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &mask);
    xcb::reply<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
    connection_->watch([this](const xcb_generic_event_t& event) { handle(event); });
}

X11PanelKeeper::~X11PanelKeeper() = default;

// The place is taken before the root is watched: what other panels leave
// free may have changed meanwhile, and the owner then keeps the window at
// a new place at once.
void X11PanelKeeper::keepAt(const QRect& place) {
    const bool keeping = place_.has_value();
    const bool moved = place_ != place;
    place_ = place;
    refusedPlace_.reset();
    if (moved) reserve(place);
    if (!keeping) watchRoot(true);
    check();
}

void X11PanelKeeper::release() {
    if (!place_) return;
    place_.reset();
    watchRoot(false);
}

std::optional<QRect> X11PanelKeeper::shownAt() const {
    xcb_connection_t* c = connection_->get();
    const auto originAsked = xcb_translate_coordinates(c, window_, connection_->root(), 0, 0);
    const auto geometryAsked = xcb_get_geometry(c, window_);
    const auto origin =
        xcb::reply<xcb_translate_coordinates_reply_t>(c, originAsked, xcb_translate_coordinates_reply);
    const auto geometry = xcb::reply<xcb_get_geometry_reply_t>(c, geometryAsked, xcb_get_geometry_reply);
    if (!origin || !geometry) return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// A window manager may hide the window while it switches desktops and name
// the new current desktop only after: it is checked again then. A new
// window manager names itself there too. The root's properties change with
// every activation on the desktop, so they are listened to only while the
// window is kept; the window manager may have changed meanwhile.
void X11PanelKeeper::watchRoot(bool watching) {
    if (watching) {
        readBands();
    } else {
        bands_.forget();
    }
    const std::uint32_t mask = watching ? XCB_EVENT_MASK_PROPERTY_CHANGE | bands_.rootEvents()
                                        : std::uint32_t{XCB_EVENT_MASK_NO_EVENT};
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
    if (watching) followWindowManager();
    xcb_flush(connection_->get());
}

void X11PanelKeeper::readBands() {
    const std::uint32_t rootEvents = bands_.rootEvents();
    if (!bands_.read()) return;
    if (place_ && bands_.rootEvents() != rootEvents) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | bands_.rootEvents();
        xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_->get());
    }
    if (freeAreaChanged_) freeAreaChanged_();
}

void X11PanelKeeper::reserve(const QRect& place) const {
    // Left, right, top, bottom; then the start and end of each edge's band.
    std::array<std::uint32_t, 12> partial{};
    partial[2] = static_cast<std::uint32_t>(std::max(0, place.bottom() + 1));
    partial[8] = static_cast<std::uint32_t>(std::max(0, place.left()));
    partial[9] = static_cast<std::uint32_t>(std::max(0, place.right()));
    xcb_connection_t* c = connection_->get();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atoms_->strutPartial, atoms_->cardinal, 32,
                        partial.size(), partial.data());
    // For window managers that read only the older, whole-edge form.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atoms_->strut, atoms_->cardinal, 32, 4, partial.data());
    xcb_flush(c);
}

// The window manager's check window ends with it: one that ends lets the
// window's map requests through again.
void X11PanelKeeper::followWindowManager() {
    xcb_connection_t* c = connection_->get();
    windowManagerCheck_ =
        xcb::namedWindow(xcb::property(c, xcb::askProperty(c, connection_->root(), atoms_->wmCheck)).get())
            .value_or(XCB_WINDOW_NONE);
    if (windowManagerCheck_ != XCB_WINDOW_NONE) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, windowManagerCheck_, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
}

void X11PanelKeeper::handle(const xcb_generic_event_t& event) {
    if (place_ && bands_.concerns(event)) readBands();
    handleOwn(event);
}

// The root's children come and go in the events of its substructure too:
// only those of the watched windows themselves count here.
void X11PanelKeeper::handleOwn(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        const bool ofRoot = notify.window == connection_->root();
        if (ofRoot && notify.atom == atoms_->wmCheck) {
            followWindowManager();
            showAgain();
        }
        const bool ofWindow = notify.window == window_ && (notify.atom == atoms_->wmState ||
                                                           notify.atom == atoms_->netWmState ||
                                                           notify.atom == atoms_->wmDesktop);
        if (ofWindow || (ofRoot && notify.atom == atoms_->currentDesktop)) check();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (destroy.event == destroy.window && destroy.window == windowManagerCheck_) {
            windowManagerCheck_ = XCB_WINDOW_NONE;
            showAgain();
        }
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto& unmap = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        if (unmap.event == window_ && unmap.window == window_) showAgain();
        break;
    }
    case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t&>(event).event == window_) check();
        break;
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t&>(event).event == window_) check();
        break;
    case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t&>(event).event == window_) check();
        break;
    default:
        break;
    }
}

// Shown by Qt, yet not mapped: its map request went to a window manager
// that dropped it (one that was ending), or someone unmapped it.
void X11PanelKeeper::showAgain() {
    if (!place_) return;
    xcb_connection_t* c = connection_->get();
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, window_),
                                                                         xcb_get_window_attributes_reply);
    if (attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED) xcb_map_window(c, window_);
    check();
}

// Fluxbox leaves a window it sent elsewhere hidden when it is then put on
// every desktop: it is brought to the shown one first. A window manager
// answers the two requests one at a time, so the window may be seen on the
// shown desktop in between: from there it is only asked onto every desktop.
// Asking for both again would start the pair anew, and on a busy machine
// the window manager would do nothing else for good.
void X11PanelKeeper::keepOnEveryDesktop(std::uint32_t desktop, std::optional<std::uint32_t> current) const {
    if (desktop == xcb::kEveryDesktop) return;
    if (current && desktop != *current) {
        connection_->askWindowManager(window_, atoms_->wmDesktop, {*current, kFromApplication});
    }
    connection_->askWindowManager(window_, atoms_->wmDesktop, {xcb::kEveryDesktop, kFromApplication});
}

// A window manager takes a window's states from it when it maps it and
// owns them from then on; it drops them when the window is withdrawn, and
// Qt's next map adds only its own. A window manager that will not take
// them is asked once for each time it shows the window without them.
void X11PanelKeeper::keepOutOfTaskLists(const std::vector<std::uint32_t>& wmState,
                                        const std::vector<std::uint32_t>& netState) {
    if (holds(netState, atoms_->skipTaskbar) && holds(netState, atoms_->skipPager)) {
        skipAsked_ = false;
        return;
    }
    if (wmState.empty()) {
        markSkipped(netState);
    } else if (!skipAsked_) {
        skipAsked_ = true;
        connection_->askWindowManager(window_, atoms_->netWmState,
                                      {kAddState, atoms_->skipTaskbar, atoms_->skipPager, kFromApplication});
    }
}

void X11PanelKeeper::markSkipped(std::vector<std::uint32_t> netState) const {
    for (const xcb_atom_t mark : {atoms_->skipTaskbar, atoms_->skipPager}) {
        if (!holds(netState, mark)) netState.push_back(mark);
    }
    xcb_change_property(connection_->get(), XCB_PROP_MODE_REPLACE, window_, atoms_->netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(netState.size()), netState.data());
}

void X11PanelKeeper::check() {
    if (!place_) return;
    xcb_connection_t* c = connection_->get();
    const auto wmStateAsked = xcb::askProperty(c, window_, atoms_->wmState);
    const auto netStateAsked = xcb::askProperty(c, window_, atoms_->netWmState, 32);
    const auto desktopAsked = xcb::askProperty(c, window_, atoms_->wmDesktop);
    const auto currentAsked = xcb::askProperty(c, connection_->root(), atoms_->currentDesktop);
    const auto originAsked = xcb_translate_coordinates(c, window_, connection_->root(), 0, 0);
    const std::vector<std::uint32_t> wmState = xcb::cardinals(xcb::property(c, wmStateAsked).get());
    const std::vector<std::uint32_t> netState = xcb::cardinals(xcb::property(c, netStateAsked).get());
    const std::vector<std::uint32_t> desktop = xcb::cardinals(xcb::property(c, desktopAsked).get());
    const std::vector<std::uint32_t> current = xcb::cardinals(xcb::property(c, currentAsked).get());
    const auto origin =
        xcb::reply<xcb_translate_coordinates_reply_t>(c, originAsked, xcb_translate_coordinates_reply);
    if (!origin) return; // the window is gone

    if (!desktop.empty()) keepOnEveryDesktop(desktop[0], current.empty() ? std::nullopt : std::optional(current[0]));
    keepOutOfTaskLists(wmState, netState);
    const bool iconic = !wmState.empty() && wmState[0] == xcb::kIconicState;
    if (iconic || holds(netState, atoms_->hidden)) {
        // Mapping an iconified window is how a client brings it back.
        xcb_map_window(c, window_);
    }
    const QPoint at(origin->dst_x, origin->dst_y);
    if (at == place_->topLeft()) {
        refusedPlace_.reset();
    } else if (at != refusedPlace_) {
        refusedPlace_ = at;
        const std::array<std::uint32_t, 2> position{static_cast<std::uint32_t>(place_->x()),
                                                    static_cast<std::uint32_t>(place_->y())};
        xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position.data());
    }
    xcb_flush(c);
}

} // namespace qvn
