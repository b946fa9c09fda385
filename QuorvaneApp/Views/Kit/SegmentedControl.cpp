/*
 * Lays out a row of segments over a track and moves one capsule to the selected segment. Clicks go
 * through choose() and outside changes come straight to setSelectedIndex(), so both take the same
 * path to the capsule. That path places it directly for a first selection, hides it for none, and
 * otherwise lets the spring move it by way of placeCapsule(). The selected index, the spring and
 * the capsule's geometry must agree, which is why a resize leaves the capsule alone while it
 * slides.
 */
#include "QuorvaneApp/Views/Kit/SegmentedControl.hpp"

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/Kit/SegmentedLook.hpp"
#include "QuorvaneApp/Views/Kit/LiquidGlassCapsule.hpp"
#include "QuorvaneApp/Views/Kit/SegmentButton.hpp"

#include <algorithm>

namespace qvn {
namespace {

constexpr int kPadding = SegmentedMetrics::rowPadding;
constexpr int kSpacing = SegmentedMetrics::spacing;

QRectF between(const QRectF& from, const QRectF& to, double position) {
    // Exact at both ends, so a spring stilled at once lands on the segment.
    const auto mix = [position](double a, double b) { return a * (1 - position) + b * position; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

} // namespace

// The track and the capsule are created before the segments because Qt stacks later siblings on
// top: the captions have to be drawn over the glass and receive the clicks.
SegmentedControl::SegmentedControl(const std::vector<UIText>& titles, bool compact, QWidget* parent)
    : QWidget(parent), track_(new LiquidGlassCapsule(false, palette::surface, this)),
      capsule_(new LiquidGlassCapsule(true, palette::surface, this)), spring_(*this, MotionRule::lowOrReduceMotion) {
    capsule_->hide();
    for (std::size_t index = 0; index < titles.size(); ++index) {
        auto* segment = new SegmentButton(titles[index], compact, this);
        connect(segment, &QAbstractButton::clicked, this, [this, index] { choose(index); });
        segments_.push_back(segment);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Must follow the loop, since the height is measured from the segments.
    setFixedHeight(sizeHint().height());
}

int SegmentedControl::rowHeight() const {
    int height = 0;
    for (const SegmentButton* segment : segments_) height = std::max(height, segment->sizeHint().height());
    return height;
}

// Segments share the row equally, so each needs the widest caption, with
// room beside it for the capsule's round ends.
QSize SegmentedControl::sizeHint() const {
    int widest = 0;
    for (const SegmentButton* segment : segments_) widest = std::max(widest, segment->sizeHint().width());
    const int count = static_cast<int>(segments_.size());
    // Three segments with a widest caption of 50 and a row height of 20 ask for 3 * (50 + 10) =
    // 180, plus the gaps and the padding.
    const int width = 2 * kPadding + kSpacing * std::max(0, count - 1) + count * (widest + rowHeight() / 2);
    const int height = rowHeight() + 2 * kPadding + static_cast<int>(LiquidGlassCapsule::shadowRoom().bottom());
    return {width, height};
}

// Captions stay whole wherever the row has the room; a control given a
// fixed width may still shrink and elide them.
QSize SegmentedControl::minimumSizeHint() const { return sizeHint(); }

QRect SegmentedControl::segmentRect(std::size_t index) const {
    const int count = static_cast<int>(segments_.size());
    const int rowWidth = width() - 2 * kPadding - kSpacing * (count - 1);
    // Both edges come from the running total, so rounding loses no pixels: 100 shared by three
    // puts the edges at 0, 33, 66 and 100, giving widths of 33, 33 and 34. The division needs at
    // least one segment, which holds because callers pass only indices of existing segments.
    const int left = kPadding + static_cast<int>(index) * kSpacing + rowWidth * static_cast<int>(index) / count;
    const int right = kPadding + static_cast<int>(index) * kSpacing + rowWidth * static_cast<int>(index + 1) / count;
    return {left, kPadding, right - left, rowHeight()};
}

void SegmentedControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    track_->setGeometry(rect());
    for (std::size_t index = 0; index < segments_.size(); ++index) segments_[index]->setGeometry(segmentRect(index));
    // During a slide the next step works out the target rectangle again, so it picks up the new
    // size by itself.
    if (selected_ && !sliding()) placeCapsule(segmentRect(*selected_));
}

void SegmentedControl::placeCapsule(const QRectF& shape) {
    const QMarginsF room = LiquidGlassCapsule::shadowRoom();
    capsule_->setGeometry(shape.marginsAdded(room).toAlignedRect());
    capsule_->show();
}

std::optional<QRectF> SegmentedControl::capsuleRect() const {
    // isHidden() tells whether the capsule itself was hidden; isVisible() would also be false
    // while the window is not yet shown.
    if (capsule_->isHidden()) return std::nullopt;
    return capsule_->shapeRect().translated(capsule_->pos());
}

void SegmentedControl::setSelectedIndex(std::optional<std::size_t> index) {
    // An index past the end counts as no selection.
    if (index && *index >= segments_.size()) index.reset();
    if (index == selected_) return;
    const std::optional<std::size_t> previous = selected_;
    selected_ = index;
    for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setSelected(selected_ == i);
    // An earlier slide would otherwise keep pulling the capsule towards its old target.
    spring_.stop();
    if (!selected_) {
        capsule_->hide();
        return;
    }
    // With nothing selected before, there is no place to slide from.
    if (!previous) {
        placeCapsule(segmentRect(*selected_));
        return;
    }
    // Taken from where the capsule is now, so a change in the middle of a slide carries on from
    // there without a jump.
    const QRectF from = capsule_->shapeRect().translated(capsule_->pos());
    const std::size_t to = *selected_;
    spring_.start(liquidSpring, [this, from, to](double position) {
        placeCapsule(between(from, segmentRect(to), position));
    });
}

void SegmentedControl::choose(std::size_t index) {
    // The selection is updated before the callback, which therefore already reads the new index.
    setSelectedIndex(index);
    if (chosen_) chosen_(index);
}

} // namespace qvn
