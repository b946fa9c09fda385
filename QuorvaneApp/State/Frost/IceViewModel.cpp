/*
 * Works out the geometry and timing of one ice view from its stored size, visible rectangles,
 * orientation and style. The setters only store; mask, hint, glint and rim compute afresh from
 * that state, so a caller has to read them again after a change. appear and melt move the view
 * forward one way: each sets a flag that is not cleared again, and once a melt has begun no
 * appearance runs.
 */
#include "QuorvaneApp/State/Frost/IceViewModel.hpp"

#include "QuorvaneApp/State/Frost/IceShards.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qvn {
namespace {

// Half a point of slack, so a window that is covered only by rounding shows
// whole without a mask.
bool coversView(const Rect& rect, double width, double height) {
    return rect.minX() <= 0.5 && rect.minY() <= 0.5 && rect.maxX() >= width - 0.5 && rect.maxY() >= height - 0.5;
}

// The first of the largest.
Rect largestRect(const std::vector<Rect>& rects) {
    // Needs at least one rectangle, which hint checks first. Rectangles are standardized before
    // their areas are compared, as a negative width or height would spoil the product.
    Rect largest = rects.front().standardized();
    for (const Rect& rect : rects) {
        const Rect candidate = rect.standardized();
        if (candidate.width * candidate.height > largest.width * largest.height) largest = candidate;
    }
    return largest;
}

struct BadgeSize {
    IceHintForm form;
    double width;
    double height;
    double insetX;
    double insetY;
};

std::optional<BadgeSize> badgeFor(const Rect& room) {
    // Picks the largest form the room has space for. 316 is the two-line badge's 300 plus the 8
    // that hint keeps free on either side. The title-only badge follows the room up to a limit: a
    // room 200 wide gives 176, one 300 wide gives 260.
    if (room.height < 110) return std::nullopt;
    if (room.width >= 316) return BadgeSize{IceHintForm::twoLines, 300, 56, 12, 7};
    if (room.width >= 190) return BadgeSize{IceHintForm::titleOnly, std::min(room.width - 24, 260.0), 36, 10, 8};
    return std::nullopt;
}

// 22 % of the view, but at least 80: a view 400 wide gets a band of 88, one 300 wide gets 80
// instead of 66.
double glintWidth(double width) { return std::max(0.22 * width, 80.0); }

} // namespace

UIText iceHintTitle() { return uiKey("Frozen in Quorvane"); }
UIText iceHintDetail() { return uiKey("Unfreeze to use it again."); }

IceViewModel::IceViewModel(FrostEffect effect, bool flipped, IceUniform uniform)
    : style_(applyIceEffect({}, effect)), flipped_(flipped), uniform_(std::move(uniform)) {}

void IceViewModel::setEffect(FrostEffect effect) { style_ = applyIceEffect(style_, effect); }

void IceViewModel::setSize(double width, double height) {
    width_ = width;
    height_ = height;
}

void IceViewModel::setVisibleRects(std::vector<Rect> rects) { visibleRects_ = std::move(rects); }

void IceViewModel::setHintWanted(bool wanted) { hintWanted_ = wanted; }

std::optional<IceMask> IceViewModel::mask() const {
    // Written as a negated comparison so that a NaN size counts as no area too.
    if (!(width_ > 0) || !(height_ > 0)) return std::nullopt;
    // An empty list does not pass for full cover: it falls through to a mask without rectangles.
    if (visibleRects_.size() == 1 && coversView(visibleRects_.front(), width_, height_)) return IceMask{};
    IceMask mask{true, {}};
    for (const Rect& rect : visibleRects_) {
        Rect shown = rect.standardized();
        // The lower edge of a y-down rectangle is its upper edge in y-up: in a view 100 high, y =
        // 10 with height 30 becomes 100 − 40 = 60.
        if (flipped_) shown.y = height_ - shown.maxY();
        mask.rects.push_back(shown);
    }
    return mask;
}

std::optional<IceHint> IceViewModel::hint() const {
    if (!hintWanted_ || visibleRects_.empty()) return std::nullopt;
    const Rect room = largestRect(visibleRects_);
    const std::optional<BadgeSize> size = badgeFor(room);
    if (!size) return std::nullopt;
    // Centred in the room, at least 8 from its sides: a 300 wide badge in a room from 0 to 400
    // starts at 50. badgeFor leaves 16 or more to spare, so the two limits cannot cross. For y, in
    // a view 600 high with the room's top at 500, a 56 high badge gets 124 when flipped and 420
    // when not, which is the same place.
    const double x =
        std::min(std::max(room.midX() - size->width / 2, room.minX() + 8), room.maxX() - size->width - 8);
    // 24 below the top edge of the room, which on a y-down layer lies at
    // height − maxY.
    const double y = flipped_ ? height_ - room.maxY() + 24 : room.maxY() - size->height - 24;
    // The insets come off both sides, so the two-line badge of 300 × 56 leaves 276 × 42 for its
    // text.
    return IceHint{size->form,
                   {x, y, size->width, size->height},
                   {size->insetX, size->insetY, size->width - 2 * size->insetX, size->height - 2 * size->insetY}};
}

IceGlint IceViewModel::glint() const {
    // The centre starts and ends a whole band outside the view, so the band is clear of the edge
    // by half its width. At width 400 the band is 88, runs from −88 to 488, and its right edge
    // starts at −44.
    const double band = glintWidth(width_);
    return {{0, 0, band, height_}, {-band, height_ / 2}, -band, width_ + band};
}

RoundedRect IceViewModel::rim() const { return {{0.75, 0.75, width_ - 1.5, height_ - 1.5}, 9}; }

std::optional<IceAppearance> IceViewModel::appear(FrostAnimation animation) {
    if (hasAppeared_) return std::nullopt;
    // Set ahead of the melt check and the width check, so a call during a melt, or before the view
    // has a size, still uses up the one appearance; a glint left out here does not come later.
    hasAppeared_ = true;
    if (isMelting_) return std::nullopt;
    const bool glint = width_ > 0;
    switch (animation) {
    case FrostAnimation::none:
        return IceAppearance{};
    case FrostAnimation::fade:
        return IceAppearance{0.22, std::nullopt, 0, glint};
    case FrostAnimation::melt:
        return IceAppearance{0.28, 0.972, 0.36, glint};
    }
    return IceAppearance{};
}

std::optional<IceMelt> IceViewModel::melt(IcePoint from) {
    if (isMelting_) return std::nullopt;
    // Set even when the view has no area, so isMelting turns true and later calls to melt or
    // appear give none.
    isMelting_ = true;
    if (!(width_ > 0) || !(height_ > 0)) return std::nullopt;
    // A point outside the view moves to the nearest edge. std::clamp needs its lower limit not
    // above the upper, which the area check ensures. Melting a 300 × 400 view from a corner gives
    // a reach of 500 and a final radius of 516.
    const double x = std::clamp(from.x, 0.0, width_);
    const double y = std::clamp(flipped_ ? height_ - from.y : from.y, 0.0, height_);
    // To the farthest corner and a little beyond, so the hole ends past
    // every edge.
    const double reach = std::hypot(std::max(x, width_ - x), std::max(y, height_ - y));
    // Braces evaluate left to right, so uniform_ goes to the shard falls before the droplets; a
    // scripted source depends on that order.
    return IceMelt{{x, y},
                   reach + 16,
                   iceShardFalls(iceShards(width_, height_).size(), flipped_, uniform_),
                   iceDroplets(width_, height_, flipped_, uniform_)};
}

} // namespace qvn
