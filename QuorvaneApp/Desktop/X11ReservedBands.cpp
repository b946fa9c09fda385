/*
 * Works out which parts of the screen other clients' windows reserve, and keeps the last answer in
 * `bands_`. `read()` gathers windows through `candidates()`, turns their strut properties into
 * bands and passes the windows that hold one to `listenTo()`. The caller feeds events to
 * `concerns()`, reads again when it says yes, and puts `rootEvents()` into its own mask for the
 * root, since this class never selects events there. An unset `bands_` means nothing applies,
 * while an empty list means bands were looked for and none found; `freeArea()`, `rootEvents()` and
 * `concerns()` all depend on that difference.
 */
#include "QuorvaneApp/Desktop/X11ReservedBands.hpp"

#include "QuorvaneApp/Desktop/XcbReplies.hpp"

#include <algorithm>

namespace qvn {
namespace {

// The list lies inside the reply's own memory, so it is copied out. A window that went away before
// its query was answered gives no reply, and counts as childless.
std::vector<xcb_window_t> childrenOf(const xcb_query_tree_reply_t* tree) {
    if (tree == nullptr) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree);
    return {children, children + xcb_query_tree_children_length(tree)};
}

} // namespace

X11ReservedBands::X11ReservedBands(const XcbConnection& connection, xcb_window_t own)
    : connection_(connection.get()), root_(connection.root()), own_(own) {
    const std::vector<xcb_atom_t> atoms =
        connection.atoms({"_NET_WORKAREA", "_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL", "_NET_CLIENT_LIST"});
    workArea_ = atoms[0];
    strut_ = atoms[1];
    strutPartial_ = atoms[2];
    clientList_ = atoms[3];
}

std::vector<xcb_window_t> X11ReservedBands::candidates() const {
    const auto clientsAsked = xcb::askProperty(connection_, root_, clientList_, 1 << 12);
    const auto rootTree = xcb::reply<xcb_query_tree_reply_t>(connection_, xcb_query_tree(connection_, root_),
                                                             xcb_query_tree_reply);
    const std::vector<xcb_window_t> children = childrenOf(rootTree.get());
    std::vector<xcb_query_tree_cookie_t> asked;
    // One query per child goes out before the first answer is awaited, so the wait is about one
    // round trip rather than one per window.
    for (const xcb_window_t child : children) asked.push_back(xcb_query_tree(connection_, child));
    std::vector<xcb_window_t> all = xcb::cardinals(xcb::property(connection_, clientsAsked).get());
    all.insert(all.end(), children.begin(), children.end());
    for (const xcb_query_tree_cookie_t cookie : asked) {
        const auto tree = xcb::reply<xcb_query_tree_reply_t>(connection_, cookie, xcb_query_tree_reply);
        for (const xcb_window_t held : childrenOf(tree.get())) all.push_back(held);
    }
    // A client may be both in the client list and in the tree. Sorting lets `unique` drop the
    // repeats, and also gives `read()` a steady order, so that restacked windows do not look like
    // changed bands.
    std::ranges::sort(all);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

bool X11ReservedBands::read() {
    const auto workAreaAsked = xcb::askProperty(connection_, root_, workArea_, 4);
    const auto rootAsked = xcb_get_geometry(connection_, root_);
    // Both replies are collected before either is judged, so none stays queued on the connection.
    const bool published = !xcb::cardinals(xcb::property(connection_, workAreaAsked).get()).empty();
    const auto rootGeometry = xcb::reply<xcb_get_geometry_reply_t>(connection_, rootAsked, xcb_get_geometry_reply);
    if (published || !rootGeometry) {
        // Losing the bands is a change only if there were some to lose: a second reading under a
        // published work area returns false.
        const bool had = bands_.has_value();
        forget();
        return had;
    }
    rootSize_ = QSize(rootGeometry->width, rootGeometry->height);
    struct Asked {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial, whole;
    };
    std::vector<Asked> asked;
    for (const xcb_window_t window : candidates()) {
        if (window == own_) continue;
        asked.push_back({window, xcb_get_window_attributes(connection_, window),
                         xcb::askProperty(connection_, window, strutPartial_, 12),
                         xcb::askProperty(connection_, window, strut_, 4)});
    }
    std::vector<ReservedBand> bands;
    std::set<xcb_window_t> holders;
    for (const Asked& a : asked) {
        const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(connection_, a.attributes,
                                                                             xcb_get_window_attributes_reply);
        const std::vector<std::uint32_t> partial = xcb::cardinals(xcb::property(connection_, a.partial).get());
        const std::vector<std::uint32_t> whole = xcb::cardinals(xcb::property(connection_, a.whole).get());
        // The partial strut wins where a window sets both; the older four-value form counts only
        // when the partial one is empty.
        const std::optional<ReservedBand> band = ReservedBand::fromValues(partial.empty() ? whole : partial, rootSize_);
        // Windows may vanish between the listing and these replies; one without attributes is
        // skipped.
        if (!band || !attributes) continue;
        // A hidden panel may hold its band for when it shows again.
        holders.insert(a.window);
        if (attributes->map_state == XCB_MAP_STATE_VIEWABLE) bands.push_back(*band);
    }
    listenTo(holders);
    // An unset `bands_` equals no list, not even an empty one. On a screen without panels the
    // first reading thus returns true and the next one false.
    if (bands_ == bands) return false;
    bands_ = std::move(bands);
    return true;
}

void X11ReservedBands::forget() {
    bands_.reset();
    listenTo({});
}

// Another client's window wakes this connection only while it holds a band.
void X11ReservedBands::listenTo(const std::set<xcb_window_t>& holders) {
    // Only the difference from the previous holders is sent. An event mask belongs to one client,
    // so clearing it here leaves other clients' listening as it was.
    for (const xcb_window_t window : holders_) {
        if (holders.contains(window)) continue;
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &none);
    }
    for (const xcb_window_t window : holders) {
        if (holders_.contains(window)) continue;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    }
    holders_ = holders;
    xcb_flush(connection_);
}

std::optional<QRect> X11ReservedBands::freeArea(const QRect& screen) const {
    if (!bands_) return std::nullopt;
    // `rootSize_` was stored by the same `read()` that set `bands_`, so it is valid whenever this
    // line is reached.
    return qvn::freeArea(screen, rootSize_, *bands_);
}

std::uint32_t X11ReservedBands::rootEvents() const {
    // Asked for even when the list is empty, as the next panel to appear is noticed by its map
    // event on the root. The answer can change with each `read()`, so the root's mask has to be
    // renewed after it.
    return bands_ ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
}

bool X11ReservedBands::concerns(const xcb_generic_event_t& event) const {
    // The top bit only marks events sent by another client.
    switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == root_) return notify.atom == workArea_;
        return holders_.contains(notify.window) && (notify.atom == strut_ || notify.atom == strutPartial_);
    }
    case XCB_MAP_NOTIFY: {
        const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        // `event` is the window the notice was selected on; requiring the root limits this to its
        // direct children.
        return bands_ && map.event == root_ && map.window != own_;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto& unmap = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        return bands_ && unmap.event == root_ && unmap.window != own_;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        return bands_ && destroy.event == root_ && destroy.window != own_;
    }
    default:
        return false;
    }
}

} // namespace qvn
