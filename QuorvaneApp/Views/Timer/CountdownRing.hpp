#pragma once
// The session ring of the Timer tab and the popover. It takes a 146-point
// square in its host's layout; the drawing lies on a click-through canvas
// 25 points larger on each side, a child of the paint host the caller
// names, because the start pulse grows past the square and a widget cannot
// paint outside itself. The host keeps one ring and feeds it every
// snapshot: a countdown step only repaints, a new session kind starts the
// one-shot animations unless motion is reduced.

#include "QuorvaneApp/State/Timer/CountdownRingModel.hpp"
#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"
#include "QuorvaneApp/Views/Kit/SpringAnimation.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace qvn {

class CountdownRing final : public QWidget {
public:
    // `paintHost` is an ancestor that outlives the ring.
    CountdownRing(QWidget& paintHost, QWidget* parent = nullptr);
    ~CountdownRing() override;

    void setSnapshot(const SessionSnapshot& snapshot);
    const RingModel& model() const { return model_; }
    double haloProgress() const { return haloProgress_; }
    double drawnProgress() const { return drawnProgress_; }
    double drawnScale() const { return drawnScale_; }
    // An arc, spring or halo animation is running.
    bool animating() const;
    // Puts the canvas over the ring again; the host calls it after a layout.
    void placeCanvas();
    // Draws the ring into `painter`, whose origin is the canvas's corner.
    void paintRing(QPainter& painter) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();

    QWidget& paintHost_;
    QPointer<QWidget> canvas_;
    std::optional<SessionKind> kind_;
    RingModel model_;
    double drawnProgress_ = 0;
    double drawnScale_ = 1;
    double haloProgress_ = 1;
    KitAnimation arc_;
    KitAnimation halo_;
    SpringAnimation spring_;
};

} // namespace qvn
