#pragma once
// The segmented picker as a widget over indices (LiquidSegmentedControl
// maps the caller's values onto it): a drawn glass track with one segment
// per title, sharing its width, and a selected capsule behind the chosen
// one. When the value changes, by a click or from outside, the capsule
// slides there with liquidSpring; under Reduce motion or low motion it
// jumps. Every click reports its segment, the selected one's too.

#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/Views/Kit/SpringAnimation.hpp"

#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace qvn {

class LiquidGlassCapsule;
class SegmentButton;

class SegmentedControl final : public QWidget {
public:
    // Each title is a key for its caption and, as written, the segment's
    // accessible name.
    SegmentedControl(const std::vector<UIText>& titles, bool compact, QWidget* parent = nullptr);

    void setSelectedIndex(std::optional<std::size_t> index);
    std::optional<std::size_t> selectedIndex() const { return selected_; }
    void setOnChosen(std::function<void(std::size_t index)> chosen) { chosen_ = std::move(chosen); }

    std::size_t count() const { return segments_.size(); }
    SegmentButton& segment(std::size_t index) const { return *segments_.at(index); }
    // The selected capsule's shape where it is drawn now; none while no
    // segment is selected.
    std::optional<QRectF> capsuleRect() const;
    bool sliding() const { return spring_.running(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose(std::size_t index);
    QRect segmentRect(std::size_t index) const;
    void placeCapsule(const QRectF& shape);
    int rowHeight() const;

    LiquidGlassCapsule* track_;
    LiquidGlassCapsule* capsule_;
    std::vector<SegmentButton*> segments_;
    std::optional<std::size_t> selected_;
    std::function<void(std::size_t)> chosen_;
    SpringAnimation spring_;
};

} // namespace qvn
