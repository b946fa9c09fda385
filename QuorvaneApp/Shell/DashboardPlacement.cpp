#include "QuorvaneApp/Shell/DashboardPlacement.hpp"

#include "QuorvaneApp/State/DashboardGeometry.hpp"
#include "QuorvaneApp/Views/Kit/RectBounds.hpp"
#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace qvn {
namespace {

constexpr auto kSaveDelay = std::chrono::milliseconds(500);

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
// count on Qt knowing the frame already.
void setFrame(QWidget& window, const WindowBounds& frame, const FrameMargins& margins) {
    window.setGeometry(whole(frame.x + margins.left), whole(frame.y + margins.top),
                       whole(frame.width - margins.left - margins.right),
                       whole(frame.height - margins.top - margins.bottom));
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
// resize.
QRect DashboardPlacement::frame() const {
    const FrameMargins margins = knownMargins().value_or(qtFrameMargins(window_));
    return window_.geometry().adjusted(-whole(margins.left), -whole(margins.top), whole(margins.right),
                                       whole(margins.bottom));
}

bool DashboardPlacement::restoreFrame() {
    followNativeWindow();
    const std::optional<FrameMargins> known = knownMargins();
    const FrameMargins frameMargins = known.value_or(qtFrameMargins(window_));
    const std::optional<WindowBounds> frame = restoredDashboardFrame(
        session_.config().value(), visibleScreenFrames(), frameMargins, minimumContent(window_));
    if (frame) setFrame(window_, *frame, frameMargins);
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
    setFrame(window_, *std::exchange(unframedRestore_, std::nullopt), *known);
}

void DashboardPlacement::scheduleFrameSave() {
    const std::uint64_t generation = ++saveGeneration_;
    executor_.postAfter(kSaveDelay, [self = lifetime_.ref(*this), generation] {
        const auto placement = self.lock();
        if (placement && placement->saveGeneration_ == generation) placement->saveFrame();
    });
}

// A window restored before the window manager framed it may show before
// the window manager says its frame: a frame guessed from Qt's stale one
// then would become the next show's, a few pixels off each time.
void DashboardPlacement::saveFrame() {
    if (!window_.isVisible() || window_.isMinimized() || !session_.config().value().restoreWindow) return;
    if (framing_.watch && unframedRestore_ && !knownMargins()) return;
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
    setFrame(window_,
             zoomedDashboardFrame(toBounds(frame()), frameMargins, minimumContent(window_), visibleFrameOf(window_),
                                  factor),
             frameMargins);
}

} // namespace qvn
