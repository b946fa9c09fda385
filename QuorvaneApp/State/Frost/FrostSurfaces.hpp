#pragma once
// The windows the frost overlay puts on the screen: one ice window over each
// covered window and one Unfreeze pill per app. The overlay decides where
// they go and when they show; a surface only carries out what it is told.
// Frames are in screen coordinates (origin at the primary screen's
// bottom-left corner, y up); `primaryHeight` turns them into the y-down
// coordinates of a window system that needs them. Closing is final; a
// closed surface is never shown again. Main executor only.

#include "QuorvaneApp/State/Frost/IceDrawing.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"
#include "QVNCore/Services/Rect.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace qvn {

class FrostIceSurface {
public:
    virtual ~FrostIceSurface() = default;

    virtual void setStyle(FrostEffect effect) = 0;
    // The parts that show, in the window's own coordinates (origin bottom-
    // left, y up), and whether it carries the hint badge.
    virtual void setMask(const std::vector<Rect>& rects, bool hintWanted) = 0;
    // Acts only the first time.
    virtual void appear(FrostAnimation animation) = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual void close() = 0;
    // Each runs `done` once, when its animation has finished.
    virtual void fadeOut(std::function<void()> done) = 0;
    virtual void melt(IcePoint from, std::function<void()> done) = 0;
};

class FrostPillSurface {
public:
    virtual ~FrostPillSurface() = default;

    // What a click runs.
    virtual void setAction(std::function<void()> action) = 0;
    virtual void setFrame(const Rect& frame, double primaryHeight) = 0;
    // Called at every placement; fades in only the first time.
    virtual void appear() = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual void close() = 0;
    // Fades the button out and runs `done` once.
    virtual void fadeOutButton(std::function<void()> done) = 0;
};

class FrostSurfaceFactory {
public:
    virtual ~FrostSurfaceFactory() = default;
    // Not shown until ordered front.
    virtual std::unique_ptr<FrostIceSurface> makeIce(const Rect& frame, double primaryHeight, FrostEffect effect) = 0;
    virtual std::unique_ptr<FrostPillSurface> makePill() = 0;
};

} // namespace qvn
