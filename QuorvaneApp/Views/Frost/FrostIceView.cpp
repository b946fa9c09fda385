/*
 * Paints a sheet of ice over its area and animates how it appears and melts. model_ decides the
 * mask, the style and the plan of each animation; the view turns a plan into Qt animations whose
 * callbacks store plain values such as opacity, scale, hole radius and fall progress, and
 * paintEvent draws from those values. The still parts are cached in two images, which setters drop
 * when their content changes. Changes of outline also go through reshape(), so that whoever uses
 * shape() can follow.
 */
#include "QuorvaneApp/Views/Frost/FrostIceView.hpp"

#include "QuorvaneApp/Views/Frost/IceLayers.hpp"
#include "QuorvaneApp/Views/Frost/IcePainting.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace qvn {
namespace {

// Each rectangle grows outwards to whole pixels, so no partly covered edge is cut off: 10.4 to
// 20.4 becomes 10 to 21.
QRegion regionOf(const std::vector<Rect>& rects) {
    QRegion region;
    for (const Rect& rect : rects) region += iceQRect(rect).toAlignedRect();
    return region;
}

// Shard corners are measured from the bottom edge while Qt counts from the top, so y is flipped:
// at a height of 100, y 30 becomes 70.
QPointF screenPoint(const IcePoint& point, double height) { return {point.x, height - point.y}; }

QPolygonF shardPolygon(const IceShard& shard, double height) {
    QPolygonF polygon;
    for (const IcePoint& corner : shard.corners) polygon << screenPoint(corner, height);
    return polygon;
}

} // namespace

FrostIceView::FrostIceView(FrostEffect effect, bool compositing, QWidget* parent)
    : QWidget(parent), model_(effect, true, systemIceUniform()), compositing_(compositing) {
    // Lets what lies behind show through wherever little or nothing is painted; the next attribute
    // passes mouse events to the widgets underneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrostIceView::setEffect(FrostEffect effect) {
    model_.setEffect(effect);
    restyle();
}

void FrostIceView::setVisibleRects(std::vector<Rect> rects) {
    model_.setVisibleRects(std::move(rects));
    // The top image alone is dropped, because it is drawn with the model's rim and hint, while the
    // base depends on the style, size and cracks.
    top_ = QImage();
    reshape();
}

void FrostIceView::setHintWanted(bool wanted) {
    model_.setHintWanted(wanted);
    top_ = QImage();
    update();
}

// Emptying the images is what forces a redraw: layerImage() compares sizes, and a null image does
// not match a widget that has an area.
void FrostIceView::restyle() {
    base_ = QImage();
    top_ = QImage();
    update();
}

// The listener is optional. It is told before the repaint is requested, and the model must already
// be up to date, since shape() reads from it.
void FrostIceView::reshape() {
    if (shapeChanged_) shapeChanged_();
    update();
}

// The region the ice occupies: empty without a mask, the visible rectangles when masked, otherwise
// the whole widget.
QRegion FrostIceView::shape() const {
    const std::optional<IceMask> mask = model_.mask();
    if (!mask) return {};
    QRegion region = mask->masked ? regionOf(mask->rects) : QRegion(rect());
    // With compositing the melting hole is left transparent by paintIce(); without it the hole has
    // to be cut from the region itself. A centre of (200, 150) and a radius of 50 remove the
    // ellipse in the square from (150, 100) to (250, 200).
    if (!compositing_ && melt_) {
        const QPointF centre = iceQPoint(melt_->plan.centre);
        const double r = melt_->radius;
        region -= QRegion(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r).toAlignedRect(), QRegion::Ellipse);
    }
    return region;
}

void FrostIceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    followSize();
}

// A hidden widget hears of its size only when shown; the animations need
// it before.
void FrostIceView::followSize() {
    // Reached from resizeEvent, appear() and melt(), so a size already taken over is skipped. The
    // model, cracks and shards are brought to the new size before the images are dropped and the
    // shape is announced.
    if (modelSize_ == size()) return;
    modelSize_ = size();
    model_.setSize(width(), height());
    cracks_ = iceCracks(width(), height());
    shards_ = iceShards(width(), height());
    restyle();
    reshape();
}

// Appearance

void FrostIceView::appear(FrostAnimation animation) {
    followSize();
    const std::optional<IceAppearance> appearance = model_.appear(animation);
    if (!appearance) return;
    // Full opacity is the resting state, so a plan without a fade shows the ice at once and skips
    // growth and glint.
    iceOpacity_ = 1;
    update();
    if (appearance->fadeSeconds <= 0) return;
    appearance_ = new QParallelAnimationGroup(this);
    appearance_->addAnimation(iceAnimation(nullptr, 0, 1, appearance->fadeSeconds, IceTiming::easeOut, [this](double v) {
        iceOpacity_ = v;
        update();
    }));
    if (appearance->growFromScale) {
        appearance_->addAnimation(iceAnimation(nullptr, *appearance->growFromScale, 1, appearance->growSeconds,
                                               IceTiming::easeOut, [this](double v) {
                                                   iceScale_ = v;
                                                   update();
                                               }));
    }
    // runGlint() adds to appearance_, so it has to run after the group is made and before it
    // starts.
    if (appearance->glint) runGlint();
    appearance_->start();
}

// The band sweeps once across and fades in and out on the way; at rest it
// is transparent.
void FrostIceView::runGlint() {
    // Needs appearance_ to exist. The sweep stores just the position; the fade, which lasts
    // equally long, asks for the repaints.
    const IceGlint glint = model_.glint();
    appearance_->addAnimation(iceAnimation(nullptr, glint.fromX, glint.toX, kIceGlintSeconds, IceTiming::easeInEaseOut,
                                           [this](double x) { glintX_ = x; }));
    QVariantAnimation* fade = iceAnimation(nullptr, 0, 0, kIceGlintSeconds, IceTiming::linear, [this](double v) {
        glintOpacity_ = v;
        update();
    });
    // The fade goes from 0 to 1 over the first 18 percent, holds until 62 percent and falls back
    // to 0. It is half visible at 9 percent and again at 81.
    fade->setKeyValueAt(0.18, 1.0);
    fade->setKeyValueAt(0.62, 1.0);
    appearance_->addAnimation(fade);
}

// Melt

void FrostIceView::melt(IcePoint from, std::function<void()> completion) {
    followSize();
    const std::optional<IceMelt> plan = model_.melt(from);
    // With nothing to melt the completion runs at once, so the caller hears back in either case.
    if (!plan) {
        if (completion) completion();
        return;
    }
    completion_ = std::move(completion);
    startMelt(*plan);
}

// Puts a pause in front, in whole milliseconds: 0.25 seconds becomes 250. The result has no
// parent, so the caller must add it to a group that takes ownership.
QAbstractAnimation* FrostIceView::delayed(QAbstractAnimation* animation, double delay) {
    if (delay <= 0) return animation;
    auto* sequence = new QSequentialAnimationGroup;
    sequence->addPause(static_cast<int>(std::lround(delay * 1000)));
    sequence->addAnimation(animation);
    return sequence;
}

void FrostIceView::startMelt(const IceMelt& plan) {
    // Stopping leaves the animated values wherever they were, so they are set to their resting
    // state by hand before the melt begins.
    if (appearance_) appearance_->stop();
    glintOpacity_ = 0;
    iceScale_ = 1;
    iceOpacity_ = 1;
    // One progress value per shard and droplet, starting at 0. The callbacks below write by index,
    // so the vectors must keep their sizes during the melt.
    melt_ = MeltState{plan, kIceRevealStartDiameter / 2, std::vector<double>(plan.shards.size()),
                      std::vector<double>(plan.droplets.size())};

    // Fade and shards: the melt is done when they are.
    auto* fadeAndShards = new QParallelAnimationGroup;
    fadeAndShards->addAnimation(iceAnimation(nullptr, 1, 0, kIceMeltFadeSeconds, IceTiming::easeIn, [this](double v) {
        iceOpacity_ = v;
        update();
    }));
    for (std::size_t i = 0; i < plan.shards.size(); ++i) {
        const IceShardFall& fall = plan.shards[i];
        fadeAndShards->addAnimation(delayed(
            iceAnimation(nullptr, 0, 1, fall.seconds, IceTiming::easeIn, [this, i](double v) { melt_->shards[i] = v; }),
            fall.delay));
    }
    QObject::connect(fadeAndShards, &QAbstractAnimation::finished, [this] { finishMelt(); });

    meltAnimations_ = new QParallelAnimationGroup(this);
    meltAnimations_->addAnimation(fadeAndShards);
    meltAnimations_->addAnimation(iceAnimation(nullptr, melt_->radius, plan.radius, kIceRevealSeconds,
                                               IceTiming::easeIn, [this](double r) {
                                                   melt_->radius = r;
                                                   // The hole is part of shape() when there is no
                                                   // compositing, so each step announces a new shape as
                                                   // well as repainting.
                                                   reshape();
                                               }));
    for (std::size_t k = 0; k < plan.droplets.size(); ++k) {
        const IceDroplet& droplet = plan.droplets[k];
        meltAnimations_->addAnimation(delayed(iceAnimation(nullptr, 0, 1, droplet.seconds, IceTiming::easeIn,
                                                           [this, k](double v) { melt_->droplets[k] = v; }),
                                              droplet.delay));
    }
    meltAnimations_->start();
    reshape();
}

void FrostIceView::finishMelt() {
    // The stored function is emptied before it is called, so it runs once at most and may itself
    // begin another melt with a new completion.
    if (std::function<void()> completion = std::exchange(completion_, nullptr)) completion();
}

// Freezes the melt at a fraction of its total length, that of its longest animation: 0.5 of 800
// milliseconds is 400. Does nothing before a melt has started.
void FrostIceView::holdMelt(double progress) {
    if (!meltAnimations_) return;
    meltAnimations_->pause();
    meltAnimations_->setCurrentTime(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) *
                                                                 meltAnimations_->duration())));
}

// Painting

const QImage& FrostIceView::layerImage(bool top) {
    QImage& image = top ? top_ : base_;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (image.size() == pixels) return image;
    image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so the layers are drawn in the widget's logical coordinates.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const IceLayersLook& look = model_.style().layers;
    if (top) {
        paintIceTop(painter, size(), look, model_.rim(), model_.hint());
    } else {
        paintIceBase(painter, size(), look, cracks_);
    }
    return image;
}

void FrostIceView::paintEvent(QPaintEvent*) {
    const std::optional<IceMask> mask = model_.mask();
    if (!mask) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mask->masked) painter.setClipRegion(regionOf(mask->rects));
    paintIce(painter);
    // Drawn after paintIce() has restored the painter, so the droplets are subject to neither the
    // ice's fade nor its hole, but still to the visible rectangles.
    paintDroplets(painter);
}

void FrostIceView::paintIce(QPainter& painter) {
    if (!model_.style().iceShown || iceOpacity_ <= 0) return;
    painter.save();
    if (melt_) {
        // Even-odd: the circle cuts the hole out of the bounds.
        QPainterPath hole;
        hole.setFillRule(Qt::OddEvenFill);
        hole.addRect(rect());
        hole.addEllipse(iceQPoint(melt_->plan.centre), melt_->radius, melt_->radius);
        // Intersecting keeps the clip to the visible rectangles that paintEvent set; replacing it
        // would let the ice spill over them.
        painter.setClipPath(hole, Qt::IntersectClip);
    }
    if (iceScale_ != 1) {
        // Scales about the centre instead of the corner: at a width of 200 and a scale of 0.9, the
        // left edge moves to 10 and the right to 190.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(iceScale_, iceScale_);
        painter.translate(-width() / 2.0, -height() / 2.0);
    }
    painter.setOpacity(iceOpacity_);
    painter.drawImage(QPointF(), layerImage(false));
    paintGlint(painter);
    paintShards(painter);
    // The glint and the shards leave their own opacity on the painter, so it is set again for the
    // top layer.
    painter.setOpacity(iceOpacity_);
    painter.drawImage(QPointF(), layerImage(true));
    painter.restore();
}

void FrostIceView::paintGlint(QPainter& painter) {
    if (glintOpacity_ <= 0) return;
    const IceGlint glint = model_.glint();
    // glintX_ is the middle of the band, which spans the full height and is clear at both edges.
    const QRectF band(glintX_ - glint.bounds.width / 2, 0, glint.bounds.width, height());
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, iceQColor(iceWhite(0)));
    gradient.setColorAt(0.5, iceQColor(iceWhite(0.22)));
    gradient.setColorAt(1, iceQColor(iceWhite(0)));
    painter.setOpacity(iceOpacity_ * glintOpacity_);
    painter.fillRect(band, gradient);
}

void FrostIceView::paintShards(QPainter& painter) {
    const IceLayerLook& look = model_.style().layers.shards;
    if (!look.shown || look.opacity <= 0) return;
    painter.setPen(QPen(iceQColor(kIceShardStroke), kIceShardLineWidth));
    for (std::size_t i = 0; i < shards_.size(); ++i) {
        const QPolygonF polygon = shardPolygon(shards_[i], height());
        // Without a melt, or for a shard the plan does not cover, progress is 0 and the shard is
        // drawn in place.
        const double progress = melt_ && i < melt_->shards.size() ? melt_->shards[i] : 0;
        if (progress >= 1) continue;
        painter.save();
        if (progress > 0) {
            const IceShardFall& fall = melt_->plan.shards[i];
            const QPointF centre = polygon.boundingRect().center();
            // Moves the origin to the shard's centre before rotating and back after, so it spins
            // about itself. At progress 0.5 it has covered half its way and half its turn, with
            // half its opacity left. The plan's angle is in radians, Qt's in degrees.
            painter.translate(fall.dx * progress + centre.x(), fall.dy * progress + centre.y());
            painter.rotate(fall.rotation * progress * 180 / M_PI);
            painter.translate(-centre);
        }
        painter.setOpacity(iceOpacity_ * look.opacity * (1 - progress));
        painter.setBrush(iceQColor(kIceShardFill, shards_[i].fillAlpha));
        painter.drawPolygon(polygon);
        painter.restore();
    }
}

void FrostIceView::paintDroplets(QPainter& painter) {
    if (!melt_) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(iceQColor(kIceDropletFill));
    for (std::size_t k = 0; k < melt_->plan.droplets.size(); ++k) {
        const IceDroplet& droplet = melt_->plan.droplets[k];
        const double progress = melt_->droplets[k];
        if (progress >= 1) continue;
        // Droplets move straight down or up to endY: from 100 to 300, a progress of 0.25 puts one
        // at 150 with three quarters of its starting opacity. The shape is relative to this point.
        const QPointF at(droplet.position.x, droplet.position.y + (droplet.endY - droplet.position.y) * progress);
        painter.setOpacity(kIceDropletStartOpacity * (1 - progress));
        painter.drawEllipse(iceQRect(droplet.shape).translated(at));
    }
    painter.setOpacity(1);
}

} // namespace qvn
