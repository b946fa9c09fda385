/*
 * Draws one caption and fits it to whatever width the button has been given. The look for the
 * compact flag and the checked state sets the full-size font; captionFont() shrinks that to the
 * width, and shownCaption() elides what still does not fit. Painting calls both afresh, so no
 * fitted result is stored that a resize could make stale.
 */
#include "QuorvaneApp/Views/Kit/SegmentButton.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Kit/SegmentedLook.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qvn {

SegmentButton::SegmentButton(const UIText& title, bool compact, QWidget* parent)
    : QAbstractButton(parent), caption_(uiString(title)), compact_(compact) {
    setAccessibleName(QString::fromStdString(title.text));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentButton::setSelected(bool selected) {
    setChecked(selected);
    update();
}

QFont SegmentButton::fullSizeFont() const {
    const SegmentCaptionLook look = segmentCaptionLook(compact_, selected());
    return uiFont(FontDesign::rounded, look.textPoints, look.weight);
}

QFont SegmentButton::captionFont() const {
    QFont font = fullSizeFont();
    const double needed = QFontMetricsF(font).horizontalAdvance(caption_);
    // With a full size of 12, a minimum scale of 0.75 and a caption 100 wide, a width of 80 gives
    // floor(9.6) = 9. A width of 60 gives 7, which is raised to the minimum of 9, and
    // shownCaption() then cuts the text.
    if (needed > width()) {
        // Sizes are whole pixels: the smallest allowed is rounded up.
        const int full = font.pixelSize();
        const int smallest = static_cast<int>(std::ceil(full * SegmentedMetrics::minimumScale));
        font.setPixelSize(std::max(smallest, static_cast<int>(std::floor(full * width() / needed))));
    }
    return font;
}

QString SegmentButton::shownCaption() const {
    return QFontMetricsF(captionFont()).elidedText(caption_, Qt::ElideRight, width());
}

QSize SegmentButton::sizeHint() const {
    // Measured at full size: captionFont() depends on the current width, so a hint taken from it
    // would follow the layout it is meant to guide.
    const QFontMetrics metrics(fullSizeFont());
    const int padding = segmentCaptionLook(compact_, selected()).verticalPadding;
    return {metrics.horizontalAdvance(caption_), metrics.height() + 2 * padding};
}

// Any width: a long caption shrinks and elides rather than widen the row.
QSize SegmentButton::minimumSizeHint() const { return {0, sizeHint().height()}; }

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(captionFont());
    painter.setPen(toQColor(segmentCaptionLook(compact_, selected()).colour));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownCaption());
}

bool SegmentButton::hitButton(const QPoint& position) const {
    return glassShape(QRectF(rect()), kCapsule).contains(QPointF(position));
}

} // namespace qvn
