/*
 * Builds a fixed-size window filled by its one button and gives it a capsule shape. The shape is
 * computed once, in the constructor, which is enough because the size never changes afterwards.
 * Each placement calls in again, and the model's answer decides whether a fade starts.
 */
#include "QuorvaneApp/Views/Frost/FrostPillPanel.hpp"

#include "QuorvaneApp/Views/Frost/IcePainting.hpp"
#include "QuorvaneApp/Views/Frost/OverlayWindowFlags.hpp"

#include <QPainterPath>
#include <QVariantAnimation>

namespace qvn {

FrostPillPanel::FrostPillPanel() : button_(new FrostUnfreezeButton(this)) {
    setOverlayWindowFlags(*this, true);
    const QSize size(static_cast<int>(kPillWidth), static_cast<int>(kPillHeight));
    setFixedSize(size);
    button_->setGeometry(QRect(QPoint(), size));
    const RoundedRect outline = pillCapsule(kPillWidth, kPillHeight).outline;
    QPainterPath capsule;
    // Out to the outline's outer edge, so its stroke is not cut.
    capsule.addRoundedRect(iceQRect(outline.rect).adjusted(-0.5, -0.5, 0.5, 0.5), outline.cornerRadius + 0.5,
                           outline.cornerRadius + 0.5);
    setOverlayShape(*this, QRegion(capsule.toFillPolygon().toPolygon()));
}

void FrostPillPanel::appear() {
    if (!model_.appear()) return;
    // Opacity drops to zero before the fade starts, so the window does not flash at full strength
    // ahead of the first step. When the model declines, the opacity is left as it is.
    setWindowOpacity(0);
    auto* fade = iceAnimation(this, 0, 1, kPillFadeInSeconds, IceTiming::easeOut,
                              [this](double opacity) { setWindowOpacity(opacity); });
    // The animation deletes itself once stopped, so no pointer to it is kept.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace qvn
