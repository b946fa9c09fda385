#include "QuorvaneApp/Shell/DashboardPlacement.hpp"

#include "QuorvaneApp/State/DashboardGeometry.hpp"
#include "QuorvaneApp/Views/Kit/RectBounds.hpp"
#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"

#include <QGuiApplication>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace qvn {
namespace {

constexpr auto kSaveDelay = std::chrono::milliseconds(500);
constexpr int kMends = 3;

int whole(double value) { return static_cast<int>(std::lround(value)); }

std::vector<WindowBounds> visibleScreenFrames() {
    std::vector<WindowBounds> frames;
    for (const QScreen* screen : QGuiApplication::screens()) frames.push_back(toBounds(screen->availableGeometry()));
    return frames;
}

std::optional<WindowBounds> visibleFrameOf(const QWidget& window) {
    if (const QScreen* screen = window.screen()) return toBounds(screen->availableGeometry());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return toBounds(screen->availableGeometry());
    return std::nullopt;
}

// The content's place inside the frame: a move by the frame's corner would
// count on Qt knowing the frame already. Returns the place asked for.
QPointF setFrame(QWidget& window, const WindowBounds& frame, const FrameMargins& margins) {
    const QPoint content(whole(frame.x + margins.left), whole(frame.y + margins.top));
    window.setGeometry(content.x(), content.y(), whole(frame.width - margins.left - margins.right),
                       whole(frame.height - margins.top - margins.bottom));
    return content;
}

ViewportSize minimumContent(const QWidget& window) {
    return {double(window.minimumWidth()), double(window.minimumHeight())};
}

} // namespace

DashboardPlacement::DashboardPlacement(DashboardWindow& window, SessionControl& session, MainExecutor& executor,
                                       Framing framing)
    : window_(window), session_(session), executor_(executor), framing_(std::move(framing)) {
    followNativeWindow();
}

void DashboardPlacement::followNativeWindow() {
    if (!framing_.watch || window_.winId() == watchedWindow_) return;
    watchedWindow_ = window_.winId();
    framedWatch_ = framing_.watch(window_, [this] { windowFramed(); });
}

std::optional<FrameMargins> DashboardPlacement::knownMargins() const {
    if (!framing_.extents) return qtFrameMargins(window_);
    return framing_.extents(window_);
}

// Qt's own frame follows the window manager's only at the next move or
// resize, and its place of the window only where the manager tells it of a
// move: the server's place serves where it can be asked.
QRect DashboardPlacement::frame() const {
    const FrameMargins margins = knownMargins().value_or(qtFrameMargins(window_));
    const std::optional<WindowBounds> served = framing_.place ? framing_.place(window_) : std::nullopt;
    const QRect content = served ? QRect(whole(served->x), whole(served->y), whole(served->width), whole(served->height))
                                 : window_.geometry();
    return content.adjusted(-whole(margins.left), -whole(margins.top), whole(margins.right), whole(margins.bottom));
}

bool DashboardPlacement::restoreFrame() {
    followNativeWindow();
    const std::optional<FrameMargins> known = knownMargins();
    const FrameMargins frameMargins = known.value_or(qtFrameMargins(window_));
    const std::optional<WindowBounds> frame = restoredDashboardFrame(
        session_.config().value(), visibleScreenFrames(), frameMargins, minimumContent(window_));
    if (frame) place(*frame, frameMargins);
    // No frame yet on a window not shown may only mean that a window manager
    // still starting has not yet said that it tells its frames: the window
    // is put right once it is framed, as when nothing is known.
    const bool framed = known && (*known != FrameMargins{} || window_.isVisible());
    unframedRestore_ = framed ? std::nullopt : frame;
    return frame.has_value();
}

void DashboardPlacement::windowFramed() {
    if (!unframedRestore_) return;
    const std::optional<FrameMargins> known = knownMargins();
    if (!known) return;
    place(*std::exchange(unframedRestore_, std::nullopt), *known);
}

void DashboardPlacement::place(const WindowBounds& frame, const FrameMargins& margins) {
    asked_ = Asked{frame, setFrame(window_, frame, margins), kMends};
}

// Some window managers put a window off the place it asks for: Window Maker
// puts a window moved by its own place a border off, and takes that place
// for its frame's when it maps the window. What the manager added to the
// place asked last is taken off the next request, a few times at most. A
// difference larger than the frame is a place the user or the manager
// chose, and stands; so does any once the window is where it was asked.
bool DashboardPlacement::mendPlace() {
    if (!asked_ || !framing_.place) return false;
    const std::optional<FrameMargins> margins = knownMargins();
    const std::optional<WindowBounds> content = framing_.place(window_);
    if (!margins || !content) return false;
    const QPointF off(content->x - margins->left - asked_->frame.x, content->y - margins->top - asked_->frame.y);
    const bool small = std::abs(off.x()) <= margins->left + margins->right &&
                       std::abs(off.y()) <= margins->top + margins->bottom;
    if (off.isNull() || !small || asked_->mendsLeft == 0) {
        asked_.reset();
        return false;
    }
    const QPointF added = QPointF(content->x, content->y) - asked_->content;
    const WindowBounds request{asked_->frame.x - added.x(), asked_->frame.y - added.y(), asked_->frame.width,
                               asked_->frame.height};
    asked_->content = setFrame(window_, request, *margins);
    --asked_->mendsLeft;
    // The manager may take the request without a word: the window is
    // looked at again all the same.
    scheduleFrameSave();
    return true;
}

void DashboardPlacement::scheduleFrameSave() {
    const std::uint64_t generation = ++saveGeneration_;
    executor_.postAfter(kSaveDelay, [self = lifetime_.ref(*this), generation] {
        const auto placement = self.lock();
        if (placement && placement->saveGeneration_ == generation) placement->saveFrame();
    });
}

// While the server holds no frame for the window (a window restored before
// the window manager framed it may show before the manager says its frame;
// some managers drop it a moment before the window goes), a frame guessed
// from Qt's stale one would become the next show's, a few pixels off each
// time: the frame saved last stays.
void DashboardPlacement::saveFrame() {
    if (!window_.isVisible() || window_.isMinimized() || !session_.config().value().restoreWindow) return;
    if (framing_.watch && !knownMargins()) return;
    if (mendPlace()) return;
    session_.setWindowBounds(toBounds(frame()));
}

void DashboardPlacement::applyPin() {
    const bool on = dashboardStaysOnTop(session_.config().value());
    // setWindowFlags would hide a shown window, and hiding reports the
    // dashboard closed: the flag goes to the widget's record and to the
    // native window apart.
    window_.overrideWindowFlags(window_.windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
    if (QWindow* handle = window_.windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

void DashboardPlacement::zoom(double factor) {
    const FrameMargins frameMargins = knownMargins().value_or(qtFrameMargins(window_));
    place(zoomedDashboardFrame(toBounds(frame()), frameMargins, minimumContent(window_), visibleFrameOf(window_),
                               factor),
          frameMargins);
}

} // namespace qvn
