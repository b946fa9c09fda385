#pragma once
// The frost overlay's surfaces on Qt: an ice window (FrostWindow) over each
// covered window and the Unfreeze pill (FrostPillPanel). Screen frames
// become Qt's y-down frames with the primary screen's height. A surface's
// window is deleted from the event loop once the surface is gone, so one
// that ends inside its own animation's completion is safe. Main thread
// only.

#include "QuorvaneApp/State/Frost/FrostSurfaces.hpp"

#include <QRect>

#include <functional>

class QWidget;

namespace qvn {

// `frame` (y up) as Qt places windows (y down, from the primary screen's
// top-left corner).
QRect qtFrame(const Rect& frame, double primaryHeight);

class QtFrostSurfaceFactory final : public FrostSurfaceFactory {
public:
    // `compositing`: translucent windows are blended, so the melt's hole
    // need not be cut from the ice window's shape.
    explicit QtFrostSurfaceFactory(bool compositing) : compositing_(compositing) {}

    std::unique_ptr<FrostIceSurface> makeIce(const Rect& frame, double primaryHeight, FrostEffect effect) override;
    std::unique_ptr<FrostPillSurface> makePill() override;

    // Told of every window made, ice first of its group, then the pill.
    void setMade(std::function<void(QWidget& window)> made) { made_ = std::move(made); }
    // Whether no other client's window stands above `window`: a window
    // ordered front that is on top already is not raised again, which
    // would only have every client watching the stack hear of it. Without
    // it, every order raises.
    using OnTop = std::function<bool(QWidget& window)>;
    void setOnTop(OnTop onTop) { onTop_ = std::move(onTop); }

private:
    bool compositing_;
    std::function<void(QWidget&)> made_;
    OnTop onTop_;
};

} // namespace qvn
