/*
 * Paints one percentage as two capsules, the full-width track first and the filled part over it.
 * The percentage is set only at construction, so a new value needs a new widget.
 */
#include "QuorvaneApp/Views/Disk/UsageBar.hpp"

#include "QuorvaneApp/State/Disk/DiskTabModel.hpp"
#include "QuorvaneApp/State/Kit/Gradient.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QPainter>

namespace qvn {

UsageBar::UsageBar(std::int64_t usedPct, QWidget* parent) : QWidget(parent), usedPct_(usedPct) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    // Half the height, 4 of the fixed 8, rounds both ends into semicircles.
    const double radius = track.height() / 2;
    painter.setBrush(toQColor(palette::surface));
    painter.drawRoundedRect(track, radius, radius);
    const UsageBarFill fill = DiskTabModel::usageBarFill(usedPct_, track.width());
    const QRectF filled(track.left(), track.top(), fill.width, track.height());
    // The gradient is fitted to the filled part, not to the whole track.
    painter.setBrush(fill.orange ? QBrush(toQColor(palette::orange)) : gradientBrush(accentGradient, filled));
    painter.drawRoundedRect(filled, radius, radius);
}

} // namespace qvn
