#include "QuorvaneApp/Desktop/X11Desktop.hpp"

#include "QuorvaneApp/Desktop/RootRestacks.hpp"
#include "QuorvaneApp/Desktop/WindowListChanges.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"

#include "QVNCore/Workload/ProcessListing.hpp"
#include "platform/Workspace.hpp"
#include "platform/WorkspaceState.hpp"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <xcb/res.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

namespace qvn {

using platform::PropertyList;

namespace {

constexpr std::uint32_t kSourcePager = 2; // EWMH source indication of a pager or taskbar
constexpr std::int64_t kLayerNormal = 0;
constexpr std::int64_t kLayerAbove = 3;
constexpr std::int64_t kLayerDock = 20;
constexpr std::int64_t kLayerOverrideRedirect = 101;

std::optional<std::string> xText(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 8) return std::nullopt;
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply));
    std::string result(value, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    while (!result.empty() && result.back() == '\0') result.pop_back();
    return result;
}

bool listsAtom(const std::vector<std::uint32_t>& values, xcb_atom_t atom) {
    return std::find(values.begin(), values.end(), atom) != values.end();
}

std::string thisHostName() {
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

constexpr std::array kAtomNames{
    "_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP",   "_NET_ACTIVE_WINDOW",
    "_NET_FRAME_EXTENTS",        "_NET_WM_PID",            "WM_CLIENT_MACHINE",
    "_NET_WM_WINDOW_TYPE",       "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_STATE",             "_NET_WM_STATE_ABOVE",    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_DESKTOP",           "_NET_WM_WINDOW_OPACITY", "CARDINAL",
    "_NET_SUPPORTED",            "_NET_SUPPORTING_WM_CHECK", "_NET_WM_STATE_STICKY",
    "WM_STATE",                  "WM_CHANGE_STATE",
};

} // namespace

struct X11Desktop::Atoms {
    xcb_atom_t clientListStacking, currentDesktop, activeWindow, frameExtents, wmPid, clientMachine, windowType,
        typeDock, typeDesktop, state, stateAbove, stateHidden, wmDesktop, opacity, cardinal, supported, wmCheck,
        stateSticky, wmState, changeState, compositorSelection;
};

// Who hears of what: a change of one window's property, its map or unmap
// (by the event), or (a window and atom of none) a restack.
struct X11Desktop::Handlers {
    struct Handler {
        xcb_window_t window;
        xcb_atom_t atom;
        std::function<void()> changed;
        std::uint8_t event = XCB_PROPERTY_NOTIFY;
    };
    int next = 0;
    std::map<int, Handler> handlers;
};

namespace {

// What is asked of one window, all at once.
struct WindowQuestions {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t extents, wmPid, machine, type, state, desktop, opacity;
    std::optional<xcb_res_query_client_ids_cookie_t> client;
};

} // namespace

struct X11Desktop::WindowFacts {
    xcb_window_t window = 0;
    Rect bounds; // root coordinates, frame included
    std::optional<pid_t> owner;
    std::int64_t layer = kLayerNormal;
    double alpha = 1;
    bool onScreen = false;
    bool viewable = false;
    bool desktopElement = false;
};

// None where a part is to be read again; a window's facts are none where
// it was gone when read.
struct X11Desktop::Listing {
    std::optional<std::vector<xcb_window_t>> order; // front to back
    // The sequence number of the request that read the order: a change
    // noted later but told before the server took that request is in it.
    std::uint32_t orderAsked = 0;
    std::optional<std::optional<std::uint32_t>> desktop;
    std::map<xcb_window_t, std::optional<WindowFacts>> facts;
    // The app each window activated belongs to (none for a plain
    // program's), found once for as long as its facts hold.
    std::map<xcb_window_t, std::optional<pid_t>> apps;
    // One more with each change told that may concern the list.
    std::uint64_t version = 0;

    void forget(const WindowListChanges::Stale& stale, std::uint32_t toldAfter) {
        if (stale != WindowListChanges::Stale{}) ++version;
        if (stale.order && static_cast<std::int32_t>(toldAfter - orderAsked) >= 0) order.reset();
        if (stale.desktop) desktop.reset();
        if (stale.everyWindow) {
            facts.clear();
            apps.clear();
        }
        if (stale.window) {
            facts.erase(*stale.window);
            apps.erase(*stale.window);
        }
    }
};

namespace {

using WindowFacts = X11Desktop::WindowFacts;

WindowQuestions askAbout(xcb_connection_t* c, xcb_window_t window, xcb_window_t root, const X11Desktop::Atoms& atoms,
              bool resourcePids) {
    WindowQuestions questions{xcb_get_window_attributes(c, window),
                        xcb_get_geometry(c, window),
                        xcb_translate_coordinates(c, window, root, 0, 0),
                        xcb::askProperty(c, window, atoms.frameExtents, 4),
                        xcb::askProperty(c, window, atoms.wmPid),
                        xcb::askProperty(c, window, atoms.clientMachine, 64),
                        xcb::askProperty(c, window, atoms.windowType, 32),
                        xcb::askProperty(c, window, atoms.state, 32),
                        xcb::askProperty(c, window, atoms.wmDesktop),
                        xcb::askProperty(c, window, atoms.opacity),
                        std::nullopt};
    if (resourcePids) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        questions.client = xcb_res_query_client_ids(c, 1, &spec);
    }
    return questions;
}

std::optional<pid_t> serverPid(xcb_connection_t* c, xcb_res_query_client_ids_cookie_t cookie) {
    const auto ids = xcb::reply<xcb_res_query_client_ids_reply_t>(c, cookie, xcb_res_query_client_ids_reply);
    if (!ids) return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0) continue;
        if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
        return static_cast<pid_t>(xcb_res_client_id_value_value(it.data)[0]);
    }
    return std::nullopt;
}

// _NET_WM_PID only counts for a window of this host.
std::optional<pid_t> declaredPid(const xcb_get_property_reply_t* pid, const xcb_get_property_reply_t* machine,
                                 const std::string& host) {
    const std::vector<std::uint32_t> values = xcb::cardinals(pid);
    if (values.empty() || values[0] == 0) return std::nullopt;
    const std::optional<std::string> from = xText(machine);
    if (from && !from->empty() && *from != host) return std::nullopt;
    return static_cast<pid_t>(values[0]);
}

// None when the window is gone.
std::optional<WindowFacts> answersAbout(xcb_connection_t* c, xcb_window_t window, WindowQuestions& q, const X11Desktop::Atoms& atoms,
                             const std::string& host, std::optional<std::uint32_t> currentDesktop) {
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(c, q.attributes, xcb_get_window_attributes_reply);
    const auto geometry = xcb::reply<xcb_get_geometry_reply_t>(c, q.geometry, xcb_get_geometry_reply);
    const auto origin = xcb::reply<xcb_translate_coordinates_reply_t>(c, q.origin, xcb_translate_coordinates_reply);
    const auto extents = xcb::property(c, q.extents);
    const auto wmPid = xcb::property(c, q.wmPid);
    const auto machine = xcb::property(c, q.machine);
    const auto type = xcb::property(c, q.type);
    const auto state = xcb::property(c, q.state);
    const auto desktop = xcb::property(c, q.desktop);
    const auto opacity = xcb::property(c, q.opacity);
    std::optional<pid_t> owner = q.client ? serverPid(c, *q.client) : std::nullopt;
    if (!attributes || !geometry || !origin) return std::nullopt;
    if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) return std::nullopt;

    WindowFacts facts;
    facts.window = window;
    std::vector<std::uint32_t> frame = xcb::cardinals(extents.get()); // left, right, top, bottom
    frame.resize(4, 0);
    const double border = geometry->border_width;
    facts.bounds = {origin->dst_x - border - frame[0], origin->dst_y - border - frame[2],
                    geometry->width + 2 * border + frame[0] + frame[1],
                    geometry->height + 2 * border + frame[2] + frame[3]};
    facts.owner = owner ? owner : declaredPid(wmPid.get(), machine.get(), host);
    const std::vector<std::uint32_t> types = xcb::cardinals(type.get());
    const std::vector<std::uint32_t> states = xcb::cardinals(state.get());
    facts.desktopElement = listsAtom(types, atoms.typeDesktop);
    if (attributes->override_redirect) {
        facts.layer = kLayerOverrideRedirect;
    } else if (listsAtom(types, atoms.typeDock)) {
        facts.layer = kLayerDock;
    } else if (listsAtom(states, atoms.stateAbove)) {
        facts.layer = kLayerAbove;
    }
    if (const std::vector<std::uint32_t> alpha = xcb::cardinals(opacity.get()); !alpha.empty()) {
        facts.alpha = static_cast<double>(alpha[0]) / xcb::kEveryDesktop;
    }
    const std::vector<std::uint32_t> onDesktop = xcb::cardinals(desktop.get());
    const bool onCurrentDesktop = onDesktop.empty() || !currentDesktop || onDesktop[0] == xcb::kEveryDesktop ||
                                  onDesktop[0] == *currentDesktop;
    facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    facts.onScreen = facts.viewable && !listsAtom(states, atoms.stateHidden) &&
                     onCurrentDesktop;
    return facts;
}

PropertyList windowEntry(const WindowFacts& facts, double scale) {
    PropertyList::Dictionary bounds{{"X", {facts.bounds.x / scale}},
                                    {"Y", {facts.bounds.y / scale}},
                                    {"Width", {facts.bounds.width / scale}},
                                    {"Height", {facts.bounds.height / scale}}};
    PropertyList::Dictionary window{{kWindowLayer, {facts.layer}},
                                    {kWindowAlpha, {facts.alpha}},
                                    {kWindowBounds, {std::move(bounds)}},
                                    {kWindowNumber, {std::int64_t{facts.window}}}};
    if (facts.owner) window.emplace(kWindowOwnerPID, PropertyList{std::int64_t{*facts.owner}});
    return {std::move(window)};
}

// The app whose main process is `pid` or its nearest ancestor.
std::optional<pid_t> frontAppOf(const platform::Workspace& workspace, pid_t pid) {
    const LibprocProcessListing processes;
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (const auto app = workspace.runningApplication(pid)) return app->processIdentifier;
        const std::optional<pid_t> parent = processes.parent(pid);
        if (!parent || *parent == pid) break;
        pid = *parent;
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<X11Desktop> X11Desktop::connect(const std::string& display, double scale) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::shared_ptr<X11Desktop>(new X11Desktop(connection, screenNumber, scale));
}

std::shared_ptr<X11Desktop> X11Desktop::forQtPlatform() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return connect("", screen ? screen->devicePixelRatio() : 1);
}

X11Desktop::X11Desktop(xcb_connection_t* connection, int screenNumber, double scale)
    : connection_(connection),
      screenNumber_(screenNumber),
      scale_(scale > 0 ? scale : 1),
      atoms_(std::make_unique<Atoms>()),
      host_(thisHostName()),
      propertyHandlers_(std::make_shared<Handlers>()),
      stackHandlers_(std::make_shared<Handlers>()),
      listing_(std::make_unique<Listing>()) {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;

    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : kAtomNames) {
        cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    }
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber_);
    cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(selection.size()), selection.data()));
    const auto version = xcb_res_query_version(connection_, 1, 2);
    std::vector<xcb_atom_t> atoms;
    for (const auto cookie : cookies) {
        const auto answer = xcb::reply<xcb_intern_atom_reply_t>(connection_, cookie, xcb_intern_atom_reply);
        atoms.push_back(answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    *atoms_ = {atoms[0],  atoms[1],  atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6],
               atoms[7],  atoms[8],  atoms[9],  atoms[10], atoms[11], atoms[12], atoms[13],
               atoms[14], atoms[15], atoms[16], atoms[17], atoms[18], atoms[19], atoms[20]};
    const auto resource = xcb::reply<xcb_res_query_version_reply_t>(connection_, version, xcb_res_query_version_reply);
    resourcePids_ = resource && (resource->server_major > 1 || (resource->server_major == 1 && resource->server_minor >= 2));

    // The stacking order is read after the events are selected, so that no
    // change falls between the two.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    restacks_ = std::make_unique<RootRestacks>(root_, rootChildren(),
                                               [this](xcb_window_t window) { return isOwn(window); });
    changes_ = std::make_unique<WindowListChanges>(root_, atoms_->clientListStacking, atoms_->currentDesktop);
    xcb_flush(connection_);
}

std::vector<xcb_window_t> X11Desktop::rootChildren() const {
    const auto tree =
        xcb::reply<xcb_query_tree_reply_t>(connection_, xcb_query_tree(connection_, root_), xcb_query_tree_reply);
    if (!tree) return {};
    const xcb_window_t* windows = xcb_query_tree_children(tree.get());
    return {windows, windows + xcb_query_tree_children_length(tree.get())};
}

X11Desktop::~X11Desktop() {
    notifier_.reset();
    blockWatch_.reset();
    xcb_disconnect(connection_);
}

xcb_get_property_cookie_t X11Desktop::askStacking() const {
    return xcb::askProperty(connection_, root_, atoms_->clientListStacking, 1 << 16);
}

void X11Desktop::readOrder(xcb_get_property_cookie_t stacking) const {
    listing_->order = candidatesFrom(stacking);
    listing_->orderAsked = stacking.sequence;
}

std::vector<xcb_window_t> X11Desktop::candidatesFrom(xcb_get_property_cookie_t stacking) const {
    const std::vector<std::uint32_t> clients = xcb::cardinals(xcb::property(connection_, stacking).get());
    std::vector<xcb_window_t> bottomToTop(clients.begin(), clients.end());
    if (bottomToTop.empty()) bottomToTop = rootChildren();
    return {bottomToTop.rbegin(), bottomToTop.rend()};
}

// Events that have arrived are noted first, so the list kept is not older
// than what the server has told.
std::optional<PropertyList> X11Desktop::copyWindowInfo(std::uint32_t options) const {
    if (xcb_connection_has_error(connection_) != 0) return std::nullopt;
    noteArrived(xcb_poll_for_event);
    return describe(listedOrder(), options);
}

// What is kept changes only with the changes the server tells, so the
// events that have arrived are noted first.
std::optional<std::uint64_t> X11Desktop::version() const {
    if (xcb_connection_has_error(connection_) != 0) return std::nullopt;
    noteArrived(xcb_poll_for_event);
    return listing_->version;
}

std::optional<PropertyList> X11Desktop::describe(const std::vector<xcb_window_t>& frontToBack,
                                                 std::uint32_t options) const {
    if (xcb_connection_has_error(connection_) != 0) return std::nullopt;
    PropertyList::Array list;
    for (const WindowFacts& facts : listedFacts(frontToBack)) {
        if (facts.desktopElement) continue;
        if (options == kWindowListOnScreenOnly && !facts.onScreen) continue;
        list.push_back(windowEntry(facts, scale_));
    }
    if (xcb_connection_has_error(connection_) != 0) return std::nullopt;
    return PropertyList{std::move(list)};
}

std::vector<xcb_window_t> X11Desktop::listedOrder() const {
    if (!listing_->order) readOrder(askStacking());
    return *listing_->order;
}

std::optional<std::uint32_t> X11Desktop::listedDesktop() const {
    if (!listing_->desktop) listing_->desktop = currentDesktop();
    return *listing_->desktop;
}

std::vector<X11Desktop::WindowFacts> X11Desktop::listedFacts(const std::vector<xcb_window_t>& frontToBack) const {
    std::vector<xcb_window_t> unknown;
    std::ranges::copy_if(frontToBack, std::back_inserter(unknown),
                         [&](xcb_window_t window) { return !listing_->facts.contains(window); });
    if (!unknown.empty()) {
        const std::optional<std::uint32_t> desktop = listedDesktop();
        std::vector<WindowFacts> read = factsAbout(unknown, desktop);
        for (const xcb_window_t window : unknown) listing_->facts.emplace(window, std::nullopt);
        for (WindowFacts& facts : read) listing_->facts[facts.window] = std::move(facts);
    }
    std::vector<WindowFacts> facts;
    for (const xcb_window_t window : frontToBack) {
        if (const std::optional<WindowFacts>& known = listing_->facts.at(window)) facts.push_back(*known);
    }
    return facts;
}

// A window's own process stays what it is while the window lives; an
// ancestor found for a child's window may end before the window does, so
// that one is looked for again each time.
std::optional<pid_t> X11Desktop::listedApp(const WindowFacts& facts) const {
    if (!facts.owner) return std::nullopt;
    if (const auto known = listing_->apps.find(facts.window); known != listing_->apps.end()) return known->second;
    const std::optional<pid_t> app = frontAppOf(workspace_, *facts.owner);
    if (!app || *app == *facts.owner) listing_->apps.emplace(facts.window, app);
    return app;
}

bool X11Desktop::onTop(xcb_window_t window) const { return restacks_->onTop(window); }

std::vector<X11Desktop::ClientWindow> X11Desktop::clientWindows() const {
    noteArrived(xcb_poll_for_event);
    std::vector<ClientWindow> windows;
    for (const WindowFacts& facts : listedFacts(listedOrder())) {
        if (facts.desktopElement || facts.layer == kLayerOverrideRedirect) continue;
        windows.push_back({facts.window, facts.owner, facts.viewable});
    }
    return windows;
}

std::vector<X11Desktop::WindowFacts> X11Desktop::factsAbout(const std::vector<xcb_window_t>& frontToBack,
                                                std::optional<std::uint32_t> desktop) const {
    std::vector<WindowQuestions> questions;
    questions.reserve(frontToBack.size());
    for (const xcb_window_t window : frontToBack) {
        questions.push_back(askAbout(connection_, window, root_, *atoms_, resourcePids_));
    }
    std::vector<WindowFacts> facts;
    for (std::size_t i = 0; i < frontToBack.size(); ++i) {
        if (auto answers = answersAbout(connection_, frontToBack[i], questions[i], *atoms_, host_, desktop)) {
            facts.push_back(*answers);
        }
    }
    return facts;
}

std::optional<std::uint32_t> X11Desktop::currentDesktop() const {
    const std::vector<std::uint32_t> current =
        xcb::cardinals(xcb::property(connection_, xcb::askProperty(connection_, root_, atoms_->currentDesktop)).get());
    if (current.empty()) return std::nullopt;
    return current[0];
}

// A window manager that has ended leaves its _NET_SUPPORTED behind, but
// its check window goes with it.
bool X11Desktop::windowManagerOffers(xcb_atom_t feature) const {
    const auto supported = xcb::askProperty(connection_, root_, atoms_->supported, 1 << 12);
    const auto check = xcb::askProperty(connection_, root_, atoms_->wmCheck);
    if (!listsAtom(xcb::cardinals(xcb::property(connection_, supported).get()), feature)) return false;
    const std::vector<std::uint32_t> checkWindow = xcb::cardinals(xcb::property(connection_, check).get());
    if (checkWindow.empty()) return false;
    const std::vector<std::uint32_t> itself = xcb::cardinals(
        xcb::property(connection_, xcb::askProperty(connection_, checkWindow[0], atoms_->wmCheck)).get());
    return !itself.empty() && itself[0] == checkWindow[0];
}

// Window managers leave the last frame's extents, or zeros, on a window
// they have let go, and may set them before they have taken it in: the
// extents count only while the window is mapped. A manager maps the window
// once it has framed it, and fluxbox maps its frame only after that.
std::optional<FrameMargins> X11Desktop::frameExtents(xcb_window_t window) const {
    if (!windowManagerOffers(atoms_->frameExtents)) return FrameMargins{};
    const auto attributesAsked = xcb_get_window_attributes(connection_, window);
    const auto extentsAsked = xcb::askProperty(connection_, window, atoms_->frameExtents, 4);
    const auto attributes =
        xcb::reply<xcb_get_window_attributes_reply_t>(connection_, attributesAsked, xcb_get_window_attributes_reply);
    const std::vector<std::uint32_t> extents = xcb::cardinals(xcb::property(connection_, extentsAsked).get());
    if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) return std::nullopt;
    // The property lists left, right, top, bottom.
    if (extents.size() != 4) return std::nullopt;
    return FrameMargins{extents[0] / scale_, extents[2] / scale_, extents[1] / scale_, extents[3] / scale_};
}

std::optional<FrameMargins> X11Desktop::drawnFrame(xcb_window_t window) const {
    if (windowManagerOffers(atoms_->frameExtents)) return frameExtents(window);
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
        connection_, xcb_get_window_attributes(connection_, window), xcb_get_window_attributes_reply);
    if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) return std::nullopt;
    const xcb_window_t frame = topAncestor(window);
    if (frame == window) return FrameMargins{};
    const auto frameAsked = xcb_get_geometry(connection_, frame);
    const auto contentAsked = xcb_get_geometry(connection_, window);
    const auto originAsked = xcb_translate_coordinates(connection_, window, root_, 0, 0);
    const auto outer = xcb::reply<xcb_get_geometry_reply_t>(connection_, frameAsked, xcb_get_geometry_reply);
    const auto content = xcb::reply<xcb_get_geometry_reply_t>(connection_, contentAsked, xcb_get_geometry_reply);
    const auto origin =
        xcb::reply<xcb_translate_coordinates_reply_t>(connection_, originAsked, xcb_translate_coordinates_reply);
    if (!outer || !content || !origin) return std::nullopt;
    // The frame's place is that of its border's outer corner; its size
    // leaves the border out.
    const double border = 2.0 * outer->border_width;
    const double left = origin->dst_x - outer->x;
    const double top = origin->dst_y - outer->y;
    return FrameMargins{left / scale_, top / scale_, (outer->width + border - left - content->width) / scale_,
                        (outer->height + border - top - content->height) / scale_};
}

std::optional<WindowBounds> X11Desktop::contentPlace(xcb_window_t window) const {
    const auto attributesAsked = xcb_get_window_attributes(connection_, window);
    const auto geometryAsked = xcb_get_geometry(connection_, window);
    const auto originAsked = xcb_translate_coordinates(connection_, window, root_, 0, 0);
    const auto attributes =
        xcb::reply<xcb_get_window_attributes_reply_t>(connection_, attributesAsked, xcb_get_window_attributes_reply);
    const auto geometry = xcb::reply<xcb_get_geometry_reply_t>(connection_, geometryAsked, xcb_get_geometry_reply);
    const auto origin =
        xcb::reply<xcb_translate_coordinates_reply_t>(connection_, originAsked, xcb_translate_coordinates_reply);
    if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED || !geometry || !origin) return std::nullopt;
    return WindowBounds{origin->dst_x / scale_, origin->dst_y / scale_, geometry->width / scale_,
                        geometry->height / scale_};
}

xcb_window_t X11Desktop::topAncestor(xcb_window_t window) const {
    while (true) {
        const auto tree =
            xcb::reply<xcb_query_tree_reply_t>(connection_, xcb_query_tree(connection_, window), xcb_query_tree_reply);
        if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

bool X11Desktop::compositing() const {
    const auto owner = xcb::reply<xcb_get_selection_owner_reply_t>(
        connection_, xcb_get_selection_owner(connection_, atoms_->compositorSelection), xcb_get_selection_owner_reply);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// Both ways EWMH offers, as window managers honour one or the other:
// xfwm4 keeps a window sticky but takes the desktop value asked before
// mapping for its last desktop.
void X11Desktop::showOnEveryDesktop(xcb_window_t window) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atoms_->wmDesktop, atoms_->cardinal, 32, 1,
                        &xcb::kEveryDesktop);
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, atoms_->state, XCB_ATOM_ATOM, 32, 1,
                        &atoms_->stateSticky);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Done before the caller goes on: Qt adds its own states to the
    // property when it maps the window, on a connection of its own.
    const xcb::Owned<xcb_generic_error_t> error(
        xcb_request_check(connection_, xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &mask)));
    if (!error) everyDesktop_.try_emplace(window);
}

// A window manager that put the window on one desktop is asked, as a pager
// asks, to make it sticky and put it on all of them; once for each desktop
// it chose, so one that will not is not asked forever.
void X11Desktop::keepOnEveryDesktop(xcb_window_t window) {
    const std::vector<std::uint32_t> desktop =
        xcb::cardinals(xcb::property(connection_, xcb::askProperty(connection_, window, atoms_->wmDesktop)).get());
    if (desktop.empty() || desktop[0] == xcb::kEveryDesktop) return;
    std::optional<std::uint32_t>& asked = everyDesktop_[window];
    if (asked == desktop[0]) return;
    asked = desktop[0];
    constexpr std::uint32_t kAdd = 1;
    sendToRoot(window, atoms_->state, {kAdd, atoms_->stateSticky, XCB_ATOM_NONE, kSourcePager});
    sendToRoot(window, atoms_->wmDesktop, {xcb::kEveryDesktop, kSourcePager});
    xcb_flush(connection_);
}

// Its events are asked for before its state is read, so that a window
// manager taking it in between is not missed.
void X11Desktop::activateForUser(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    if (managed(window)) {
        activateNow(window);
    } else {
        toActivate_.insert(window);
    }
    xcb_flush(connection_);
}

// The move is asked as a pager asks, before the activation: a window
// manager activating a window on another desktop switches the user there
// instead.
bool X11Desktop::bringToUser(xcb_window_t window) {
    if (!windowManagerOffers(atoms_->activeWindow)) return false;
    const auto desktopAsked = xcb::askProperty(connection_, window, atoms_->wmDesktop);
    const std::optional<std::uint32_t> current = currentDesktop();
    const std::vector<std::uint32_t> desktop = xcb::cardinals(xcb::property(connection_, desktopAsked).get());
    const bool elsewhere = current && !desktop.empty() && desktop[0] != xcb::kEveryDesktop && desktop[0] != *current;
    // I3 marks a window on a hidden workspace withdrawn, but lists it.
    if (!managed(window) && !listedByWindowManager(window)) {
        activateForUser(window);
        return true;
    }
    if (elsewhere) sendToRoot(window, atoms_->wmDesktop, {*current, kSourcePager});
    sendActivation(window);
    xcb_flush(connection_);
    return true;
}

bool X11Desktop::listedByWindowManager(xcb_window_t window) const {
    const std::vector<std::uint32_t> clients = xcb::cardinals(xcb::property(connection_, askStacking()).get());
    return std::ranges::find(clients, window) != clients.end();
}

bool X11Desktop::inFrontOfUser(xcb_window_t window) const {
    const auto attributesAsked = xcb_get_window_attributes(connection_, window);
    const auto wmStateAsked = xcb::askProperty(connection_, window, atoms_->wmState);
    const auto stateAsked = xcb::askProperty(connection_, window, atoms_->state, 32);
    const auto desktopAsked = xcb::askProperty(connection_, window, atoms_->wmDesktop);
    const auto activeAsked = xcb::askProperty(connection_, root_, atoms_->activeWindow);
    const auto attributes =
        xcb::reply<xcb_get_window_attributes_reply_t>(connection_, attributesAsked, xcb_get_window_attributes_reply);
    const std::vector<std::uint32_t> wmState = xcb::cardinals(xcb::property(connection_, wmStateAsked).get());
    const std::vector<std::uint32_t> state = xcb::cardinals(xcb::property(connection_, stateAsked).get());
    const std::vector<std::uint32_t> desktop = xcb::cardinals(xcb::property(connection_, desktopAsked).get());
    const std::optional<xcb_window_t> active = xcb::namedWindow(xcb::property(connection_, activeAsked).get());
    // Some window managers keep a minimised window mapped.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    if ((!wmState.empty() && wmState[0] == xcb::kIconicState) || listsAtom(state, atoms_->stateHidden)) return false;
    const std::optional<std::uint32_t> current = currentDesktop();
    if (current && !desktop.empty() && desktop[0] != xcb::kEveryDesktop && desktop[0] != *current) return false;
    if (!windowManagerOffers(atoms_->activeWindow)) return true;
    if (!active) return false;
    if (*active == window) return true;
    // A window manager activates the modal sheet of the window it was asked
    // to activate.
    return xcb::namedWindow(
               xcb::property(connection_, xcb::askProperty(connection_, *active, XCB_ATOM_WM_TRANSIENT_FOR)).get()) ==
           window;
}

// Once asked, a window watched for nothing else (another client's, as a
// hidden app's brought back) no longer wakes this connection with each
// change of its properties.
void X11Desktop::activateNow(xcb_window_t window) {
    toActivate_.erase(window);
    sendActivation(window);
    stopHearing(window);
}

void X11Desktop::stopHearing(xcb_window_t window) {
    const bool observed = std::ranges::any_of(propertyHandlers_->handlers,
                                              [&](const auto& entry) { return entry.second.window == window; });
    if (everyDesktop_.contains(window) || toActivate_.contains(window) || activeBeforeMap_ == window || observed) {
        return;
    }
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &none);
}

// The window manager has set WM_STATE to normal or iconic: it manages the
// window.
bool X11Desktop::managed(xcb_window_t window) const {
    const std::vector<std::uint32_t> state =
        xcb::cardinals(xcb::property(connection_, xcb::askProperty(connection_, window, atoms_->wmState)).get());
    return !state.empty() && (state[0] == xcb::kNormalState || state[0] == xcb::kIconicState);
}

// As a pager asks for the user: window managers refuse an app's own
// request as focus stealing when its time is older than the user's last
// action elsewhere.
void X11Desktop::sendActivation(xcb_window_t window) const {
    sendToRoot(window, atoms_->activeWindow, {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE});
}

void X11Desktop::sendToRoot(xcb_window_t window, xcb_atom_t type, const std::vector<std::uint32_t>& data) const {
    xcb::sendToRoot(connection_, root_, window, type, data);
}

namespace {

class HandlerObservation final : public FrostObservation {
public:
    HandlerObservation(std::weak_ptr<void> handlers, std::function<void()> remove)
        : handlers_(std::move(handlers)), remove_(std::move(remove)) {}
    ~HandlerObservation() override {
        if (!handlers_.expired()) remove_();
    }

private:
    std::weak_ptr<void> handlers_;
    std::function<void()> remove_;
};

// Several observations that end together.
class Observations final : public FrostObservation {
public:
    explicit Observations(std::vector<FrostObserver> parts) : parts_(std::move(parts)) {}

private:
    std::vector<FrostObserver> parts_;
};

FrostObserver enrol(const std::shared_ptr<X11Desktop::Handlers>& handlers, X11Desktop::Handlers::Handler handler) {
    const int id = handlers->next++;
    handlers->handlers.emplace(id, std::move(handler));
    std::weak_ptr<X11Desktop::Handlers> weak = handlers;
    return std::make_unique<HandlerObservation>(weak, [weak, id] {
        if (const auto live = weak.lock()) live->handlers.erase(id);
    });
}

// Runs the handlers `concerned` picks. A handler may end its own
// observation or another one.
void runEach(const X11Desktop::Handlers& handlers,
             const std::function<bool(const X11Desktop::Handlers::Handler&)>& concerned) {
    const auto now = handlers.handlers;
    for (const auto& [id, handler] : now) {
        if (handlers.handlers.contains(id) && concerned(handler)) handler.changed();
    }
}

} // namespace

FrostObserver X11Desktop::observeInFront(xcb_window_t window, std::function<void()> changed) {
    std::vector<FrostObserver> parts;
    parts.push_back(observeShowing(window, [changed](Showing) { changed(); }));
    parts.push_back(observeProperty(window, atoms_->wmDesktop, changed));
    parts.push_back(observeProperty(root_, atoms_->currentDesktop, changed));
    parts.push_back(observeProperty(root_, atoms_->activeWindow, changed));
    return std::make_unique<Observations>(std::move(parts));
}

FrostObserver X11Desktop::observeProperty(xcb_window_t window, xcb_atom_t atom, std::function<void()> changed) {
    return enrol(propertyHandlers_, {window, atom, std::move(changed)});
}

FrostObserver X11Desktop::observeSpaceChange(std::function<void()> changed) {
    return observeProperty(root_, atoms_->currentDesktop, std::move(changed));
}

// This connection's own interest in the window's properties: Qt's mask on
// its windows is its own.
FrostObserver X11Desktop::observeStackChange(std::function<void()> changed) {
    return enrol(stackHandlers_, {XCB_WINDOW_NONE, XCB_ATOM_NONE, std::move(changed)});
}

// One observation ends all four handlers.
FrostObserver X11Desktop::observeShowing(xcb_window_t window, std::function<void(Showing)> changed) {
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    const auto tell = [&](Showing what) { return [changed, what] { changed(what); }; };
    const std::vector<Handlers::Handler> handlers{
        {window, XCB_ATOM_NONE, tell(Showing::mapped), XCB_MAP_NOTIFY},
        {window, XCB_ATOM_NONE, tell(Showing::unmapped), XCB_UNMAP_NOTIFY},
        {window, atoms_->wmState, tell(Showing::stateChanged)},
        {window, atoms_->state, tell(Showing::stateChanged)},
    };
    std::vector<int> ids;
    for (const Handlers::Handler& handler : handlers) {
        ids.push_back(propertyHandlers_->next++);
        propertyHandlers_->handlers.emplace(ids.back(), handler);
    }
    std::weak_ptr<Handlers> weak = propertyHandlers_;
    return std::make_unique<HandlerObservation>(weak, [this, weak, ids, window] {
        if (const auto live = weak.lock()) {
            for (const int id : ids) live->handlers.erase(id);
        }
        stopHearing(window);
        xcb_flush(connection_);
    });
}

// The window's map too: the extents count only once it shows.
FrostObserver X11Desktop::observeFrameExtents(xcb_window_t window, std::function<void()> changed) {
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    return observeProperty(window, atoms_->frameExtents, std::move(changed));
}

int X11Desktop::fileDescriptor() const { return xcb_get_file_descriptor(connection_); }

void X11Desktop::dispatchEvents() {
    noteArrived(xcb_poll_for_event);
    handleNoted();
}

void X11Desktop::dispatchQueuedEvents() {
    noteArrived(xcb_poll_for_queued_event);
    handleNoted();
}

// What the stacking mirror and the window list keep follows every event
// as soon as it is read, also in the middle of a list's reading; the
// handlers run from the event loop.
void X11Desktop::noteArrived(xcb_generic_event_t* (*next)(xcb_connection_t*)) const {
    while (xcb::Owned<xcb_generic_event_t> event{next(connection_)}) {
        if (restacks_->restacks(*event, !stackHandlers_->handlers.empty())) restacked_ = true;
        listing_->forget(changes_->stale(*event), event->full_sequence);
        noted_.push_back(std::move(event));
    }
}

// A handler's requests may bring more events along.
void X11Desktop::handleNoted() {
    while (!noted_.empty()) {
        const xcb::Owned<xcb_generic_event_t> event = std::move(noted_.front());
        noted_.pop_front();
        handle(*event);
        noteArrived(xcb_poll_for_queued_event);
    }
    reportRestack();
}

void X11Desktop::handle(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == XCB_DESTROY_NOTIFY) {
        const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        everyDesktop_.erase(window);
        toActivate_.erase(window);
        if (activeBeforeMap_ == window) activeBeforeMap_.reset();
        return;
    }
    if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
        const bool mapped = type == XCB_MAP_NOTIFY;
        const xcb_window_t window = mapped ? reinterpret_cast<const xcb_map_notify_event_t&>(event).window
                                           : reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
        runEach(*propertyHandlers_, [&](const Handlers::Handler& handler) {
            return handler.window == window &&
                   (handler.event == type || (mapped && handler.atom == atoms_->frameExtents));
        });
        if (mapped && activeBeforeMap_ == window && followsActiveWindow_) activeWindowChanged();
        return;
    }
    if (type == XCB_CLIENT_MESSAGE) {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (minimiseAsked_ && message.type == atoms_->changeState && message.format == 32 &&
            message.data.data32[0] == xcb::kIconicState) {
            minimiseAsked_(message.window);
        }
        return;
    }
    if (type != XCB_PROPERTY_NOTIFY) return;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (notify.atom == atoms_->wmDesktop && everyDesktop_.contains(notify.window)) keepOnEveryDesktop(notify.window);
    if (notify.atom == atoms_->wmState && toActivate_.contains(notify.window) && managed(notify.window)) {
        activateNow(notify.window);
        xcb_flush(connection_);
    }
    if (notify.window == root_ && notify.atom == atoms_->activeWindow && followsActiveWindow_) activeWindowChanged();
    runEach(*propertyHandlers_, [&](const Handlers::Handler& handler) {
        return handler.window == notify.window && handler.atom == notify.atom && handler.event == type;
    });
}

// Once for all the events read together: a window manager restacks in
// bursts.
void X11Desktop::reportRestack() {
    if (!restacked_) return;
    restacked_ = false;
    runEach(*stackHandlers_, [](const Handlers::Handler&) { return true; });
}

bool X11Desktop::isOwn(xcb_window_t window) const {
    WindowQuestions questions = askAbout(connection_, window, root_, *atoms_, resourcePids_);
    const std::optional<WindowFacts> facts = answersAbout(connection_, window, questions, *atoms_, host_, std::nullopt);
    return facts && facts->owner == ::getpid();
}

// The window manager has put the window in front, whoever asked: its app
// is in front and no longer hidden, and a window of no app (a plain
// program's, or one whose process is unknown) leaves no app in front.
void X11Desktop::activeWindowChanged() {
    activeApp_.reset();
    // A window manager restacks as it activates, and whoever follows the
    // stacking reads the order next: it is asked for with the active
    // window, in the same round trip.
    const auto activeWindow = xcb::askProperty(connection_, root_, atoms_->activeWindow);
    const std::optional<xcb_get_property_cookie_t> stacking =
        listing_->order ? std::nullopt : std::optional(askStacking());
    const std::optional<xcb_window_t> active = xcb::namedWindow(xcb::property(connection_, activeWindow).get());
    if (stacking) readOrder(*stacking);
    if (const std::optional<xcb_window_t> waited = std::exchange(activeBeforeMap_, std::nullopt)) {
        stopHearing(*waited);
    }
    if (!active) return;
    // Not mapped: either its client has withdrawn it since (an app sent
    // away while the window manager was still activating it), and the
    // window manager moves on once it reads of that, or the window manager
    // names a window active before it maps it (as i3 does). The news
    // counts once the window maps, and never if it does not.
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
        connection_, xcb_get_window_attributes(connection_, *active), xcb_get_window_attributes_reply);
    if (attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        awaitMap(*active);
        return;
    }
    // Its owner as the window list knows it: windows activated in turn are
    // not asked about again.
    const std::vector<WindowFacts> facts = listedFacts({*active});
    if (facts.empty()) return;
    const std::optional<pid_t> app = listedApp(facts.front());
    activeApp_ = app;
    // Either leaves the file as it is when nothing changes.
    const platform::WorkspaceState state = platform::WorkspaceState::current();
    if (app) {
        state.setFrontmost(*app);
    } else {
        state.clearFrontmost();
    }
}

// The window's own map is told only to whoever asks for its structure
// events: a window manager maps it inside its frame.
void X11Desktop::awaitMap(xcb_window_t window) {
    activeBeforeMap_ = window;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    // Mapped meanwhile: the map event may have gone before the mask took.
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
        connection_, xcb_get_window_attributes(connection_, window), xcb_get_window_attributes_reply);
    if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED) activeWindowChanged();
}

void X11Desktop::watchOnEventLoop() {
    if (notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatchEvents(); });
    // A reply read for a window list may have brought events along, which
    // the socket no longer announces: they are handled before the loop
    // sleeps.
    blockWatch_ = std::make_unique<QObject>();
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, blockWatch_.get(),
                         [this] { dispatchQueuedEvents(); });
    }
}

} // namespace qvn
