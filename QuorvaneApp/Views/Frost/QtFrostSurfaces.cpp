/*
 * Puts the overlay's ice and pill on screen as Qt widgets. The factory converts the frame, builds
 * a surface with a copy of its current on-top test, then reports the surface's window; a test set
 * later reaches only surfaces made after it. Each surface owns one window, passes its calls on to
 * that window or its view, and shares the helpers for ordering front, closing and fading with the
 * other kind.
 */
#include "QuorvaneApp/Views/Frost/QtFrostSurfaces.hpp"

#include "QuorvaneApp/Views/Frost/FrostPillPanel.hpp"
#include "QuorvaneApp/Views/Frost/FrostWindow.hpp"
#include "QuorvaneApp/Views/Frost/IcePainting.hpp"
#include "QVNCore/Services/FrostGeometry.hpp"

#include <QVariantAnimation>

namespace qvn {
namespace {

constexpr double kFadeOutSeconds = 0.28;

// Deletes the window from the event loop.
struct LaterDeleter {
    void operator()(QWidget* window) const { window->deleteLater(); }
};
template <class Window>
using WindowHold = std::unique_ptr<Window, LaterDeleter>;

using OnTop = QtFrostSurfaceFactory::OnTop;

// The test runs after show(), so it judges a window that is already shown.
void orderFront(QWidget& window, const OnTop& onTop) {
    window.show();
    if (!onTop || !onTop(window)) window.raise();
}

void closeWindow(QWidget& window) {
    window.hide();
    window.close();
}

void fadeWindowOut(QWidget& window, IceTiming timing, std::function<void()> done) {
    QVariantAnimation* fade = iceAnimation(&window, window.windowOpacity(), 0, kFadeOutSeconds, timing,
                                           [&window](double opacity) { window.setWindowOpacity(opacity); });
    // Connected before the start, so that even a fade that ended at once would report. The
    // animation is also the connection's context: if it is destroyed midway, `done` is dropped
    // uncalled.
    QObject::connect(fade, &QAbstractAnimation::finished, fade, std::move(done));
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

class QtIceSurface final : public FrostIceSurface {
public:
    QtIceSurface(const QRect& frame, FrostEffect effect, bool compositing, OnTop onTop)
        : window_(new FrostWindow(frame, effect, compositing)), onTop_(std::move(onTop)) {}

    QWidget& window() { return *window_; }

    void setStyle(FrostEffect effect) override { window_->view().setEffect(effect); }
    void setMask(const std::vector<Rect>& rects, bool hintWanted) override {
        window_->view().setVisibleRects(rects);
        window_->view().setHintWanted(hintWanted);
    }
    void appear(FrostAnimation animation) override { window_->view().appear(animation); }
    void orderFront() override { qvn::orderFront(*window_, onTop_); }
    void orderOut() override { window_->hide(); }
    void close() override { closeWindow(*window_); }
    void fadeOut(std::function<void()> done) override {
        fadeWindowOut(*window_, IceTiming::easeIn, std::move(done));
    }
    void melt(IcePoint from, std::function<void()> done) override { window_->view().melt(from, std::move(done)); }

private:
    WindowHold<FrostWindow> window_;
    OnTop onTop_;
};

class QtPillSurface final : public FrostPillSurface {
public:
    explicit QtPillSurface(OnTop onTop) : panel_(new FrostPillPanel), onTop_(std::move(onTop)) {}

    QWidget& window() { return *panel_; }

    // The button holds the action weakly: it does nothing once the surface
    // is gone.
    void setAction(std::function<void()> action) override {
        // A new shared action replaces the former one, whose last strong reference here goes with
        // it, so an earlier action does not linger.
        action_ = std::make_shared<std::function<void()>>(std::move(action));
        panel_->button().setAction<std::function<void()>>(action_, [](std::function<void()>& run) { run(); });
    }
    // A pill left where it was is not drawn again.
    void setFrame(const Rect& frame, double primaryHeight) override {
        const QPoint at = qtFrame(frame, primaryHeight).topLeft();
        // Position alone cannot tell whether the pill was ever placed, since a new panel may
        // already stand at the target; `placed_` lets the first call through. Only the corner is
        // compared and applied: the frame's size does not resize the panel.
        if (placed_ && panel_->pos() == at) return;
        placed_ = true;
        panel_->move(at);
        panel_->update();
    }
    void appear() override { panel_->appear(); }
    void orderFront() override { qvn::orderFront(*panel_, onTop_); }
    void orderOut() override { panel_->hide(); }
    void close() override { closeWindow(*panel_); }
    void fadeOutButton(std::function<void()> done) override {
        fadeWindowOut(*panel_, IceTiming::easeInEaseOut, std::move(done));
    }

private:
    WindowHold<FrostPillPanel> panel_;
    OnTop onTop_;
    bool placed_ = false;
    std::shared_ptr<std::function<void()>> action_;
};

} // namespace

QRect qtFrame(const Rect& frame, double primaryHeight) {
    // Rounds outwards to whole pixels, so no covered edge is left bare: a converted span from 10.3
    // to 30.7 becomes 10 to 31, 21 pixels wide.
    return iceQRect(FrostGeometry::appKitFrame(frame, primaryHeight)).toAlignedRect();
}

std::unique_ptr<FrostIceSurface> QtFrostSurfaceFactory::makeIce(const Rect& frame, double primaryHeight,
                                                                FrostEffect effect) {
    auto surface = std::make_unique<QtIceSurface>(qtFrame(frame, primaryHeight), effect, compositing_, onTop_);
    // Called once the surface owns the window but before it is handed out; the reference is good
    // only while the surface's window lives.
    if (made_) made_(surface->window());
    return surface;
}

std::unique_ptr<FrostPillSurface> QtFrostSurfaceFactory::makePill() {
    auto surface = std::make_unique<QtPillSurface>(onTop_);
    if (made_) made_(surface->window());
    return surface;
}

} // namespace qvn
