/*
 * Keeps what the ring draws in step with the session snapshots. setSnapshot stores the new model
 * and starts, retargets or skips the arc, halo and spring, whose callbacks write the drawn values
 * and ask the canvas to update; the canvas then paints through paintRing, which reads those values
 * back. Because the canvas is a child of the paint host and not of the ring, it does not follow
 * the ring by itself, so the ring's own events and filters on the ancestors between the two call
 * placeCanvas.
 */
#include "QuorvaneApp/Views/Timer/CountdownRing.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Kit/Gradient.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QEvent>
#include <QPainter>

namespace qvn {
namespace {

constexpr int kCanvasMargin = 25;
constexpr double kLine = 10;

// Holds the ring by reference, so it must not outlive the ring; the ring's destructor sees to
// that.
class RingCanvas final : public QWidget {
public:
    RingCanvas(const CountdownRing& ring, QWidget* parent) : QWidget(parent), ring_(ring) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ring_.paintRing(painter);
    }

private:
    const CountdownRing& ring_;
};

constexpr MotionRule kMotion = MotionRule::lowOrReduceMotion;

std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<int>(seconds * 1000));
}

} // namespace

// The callbacks test canvas_ because the paint host owns it as a child and may delete it first.
CountdownRing::CountdownRing(QWidget& paintHost, QWidget* parent)
    : QWidget(parent), paintHost_(paintHost), canvas_(new RingCanvas(*this, &paintHost)),
      arc_(*this, milliseconds(kRingArcEaseSeconds), QEasingCurve::OutCubic, kMotion,
           [this](double value) {
               drawnProgress_ = value;
               if (canvas_) canvas_->update();
           }),
      halo_(*this, milliseconds(kRingHaloSeconds), QEasingCurve::OutCubic, kMotion,
            [this](double value) {
                haloProgress_ = value;
                if (canvas_) canvas_->update();
            }),
      spring_(*this, kMotion) {
    setFixedSize(static_cast<int>(kRingSide), static_cast<int>(kRingSide));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    model_ = ringModel({}, false);
    setAccessibleName(uiString(model_.accessibleLabel));
}

// Without this the canvas would stay in the paint host with a reference to a dead ring. If the
// host has deleted it already, the QPointer is null.
CountdownRing::~CountdownRing() { delete canvas_; }

void CountdownRing::setSnapshot(const SessionSnapshot& snapshot) {
    const bool reduced = motionStilled(*this, kMotion);
    // Takes the kind shown so far, so it must run before kind_ is overwritten.
    const RingAnimations animations = ringAnimations(kind_, snapshot.kind, reduced);
    // Taken from what is on screen, so a new animation picks up where an interrupted one stands.
    const double fromProgress = drawnProgress_;
    const double fromScale = drawnScale_;
    kind_ = snapshot.kind;
    model_ = ringModel(snapshot, reduced);
    setAccessibleName(uiString(model_.accessibleLabel));
    if (reduced) {
        arc_.stop();
        halo_.stop();
        spring_.stop();
        haloProgress_ = 1;
    }
    // A step while the arc eases moves only where it eases to.
    if (animations.arc) {
        arc_.start(fromProgress, model_.progress);
    } else if (arc_.running()) {
        arc_.setEnd(model_.progress);
    } else {
        drawnProgress_ = model_.progress;
    }
    if (animations.spring) {
        const double target = model_.scale;
        spring_.start(kRingSpring, [this, fromScale, target](double position) {
            // Halfway from 1 to 1.1 this draws 1.05. The target is held by value, so a later
            // snapshot does not move a spring under way.
            drawnScale_ = fromScale + (target - fromScale) * position;
            if (canvas_) canvas_->update();
        });
    } else if (!spring_.running()) {
        drawnScale_ = model_.scale;
    }
    if (animations.pulse) {
        haloProgress_ = 0;
        halo_.start(0, 1);
    }
    if (canvas_) canvas_->update();
}

bool CountdownRing::animating() const {
    return arc_.running() || halo_.running() || spring_.running();
}

void CountdownRing::placeCanvas() {
    if (!canvas_) return;
    // mapTo needs a real ancestor, so a ring outside the paint host hides its canvas instead.
    if (!paintHost_.isAncestorOf(this)) {
        canvas_->hide();
        return;
    }
    const QPoint corner = mapTo(&paintHost_, QPoint(0, 0));
    // A ring at (100, 40) puts the canvas at (75, 15).
    canvas_->setGeometry(QRect(corner, size()).adjusted(-kCanvasMargin, -kCanvasMargin, kCanvasMargin, kCanvasMargin));
    canvas_->setVisible(isVisible());
    canvas_->raise();
}

void CountdownRing::watchAncestors() {
    // A moved ancestor shifts the ring within the host without sending the ring a Move event,
    // hence the filters.
    for (QWidget* ancestor = parentWidget(); ancestor && ancestor != &paintHost_; ancestor = ancestor->parentWidget()) {
        ancestor->removeEventFilter(this);
        ancestor->installEventFilter(this);
    }
}

bool CountdownRing::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        watchAncestors();
        placeCanvas();
        break;
    case QEvent::Show:
        watchAncestors();
        placeCanvas();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        placeCanvas();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool CountdownRing::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeCanvas();
    return false;
}

void CountdownRing::paintRing(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kCanvasMargin + kRingSide / 2, kCanvasMargin + kRingSide / 2);
    painter.translate(centre);
    painter.scale(drawnScale_, drawnScale_);
    const double radius = (kRingSide - kLine) / 2;
    const QRectF circle(-radius, -radius, 2 * radius, 2 * radius);

    const HaloLook look = halo(haloProgress_);
    if (look.opacity > 0) {
        painter.setPen(QPen(toQColor(palette::amber, look.opacity), 2));
        painter.setBrush(Qt::NoBrush);
        const double haloRadius = kRingSide / 2 * look.scale;
        painter.drawEllipse(QPointF(0, 0), haloRadius, haloRadius);
    }

    painter.setPen(QPen(toQColor(palette::border), kLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    if (drawnProgress_ > 0) {
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16
        // starts at the top and the minus runs clockwise, so a progress of 0.25 gives -1440.
        const int span = -static_cast<int>(drawnProgress_ * 360 * 16);
        if (model_.glow) {
            // Widest first, three overlapping strokes at a third of the opacity fade outwards; a
            // glow radius of 6 gives widths of 22, 18 and 14.
            for (int layer = 3; layer >= 1; --layer) {
                QPen glow(toQColor(model_.glow->colour, model_.glow->opacity / 3),
                          kLine + layer * model_.glowRadius * 2 / 3);
                glow.setCapStyle(Qt::RoundCap);
                painter.setPen(glow);
                painter.drawArc(circle, 90 * 16, span);
            }
        }
        QPen arc(gradientBrush(accentGradient, circle), kLine);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        painter.drawArc(circle, 90 * 16, span);
    }

    painter.setPen(toQColor(palette::cream));
    painter.setFont(uiFont(FontDesign::monospacedDigits, 32, 600));
    // The digits' box ends at y 12 and the caption's starts at 13, both measured from the ring's
    // centre.
    const QRectF centreBox(-kRingSide / 2, -30, kRingSide, 42);
    painter.drawText(centreBox, Qt::AlignHCenter | Qt::AlignBottom, QString::fromStdString(model_.centreText));
    painter.setPen(toQColor(palette::slate));
    painter.setFont(uiFont(FontDesign::rounded, 10, 500));
    painter.drawText(QRectF(-kRingSide / 2, 13, kRingSide, 16), Qt::AlignHCenter | Qt::AlignTop,
                     uiString(model_.caption));
}

} // namespace qvn
