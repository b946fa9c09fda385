// The frost overlay's layout: which ice windows show, masked to the visible
// parts of the windows they cover, and where the pill goes.

#include "QuorvaneApp/State/Frost/FrostOverlayController.hpp"

#include "QuorvaneApp/State/Frost/PillModel.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace qvn {
namespace {

// A largest region narrower or lower than these gets no pill; one of exactly 170 × 56 still does.
constexpr double kPillMinRegionWidth = 170;
constexpr double kPillMinRegionHeight = 56;
constexpr double kPillInset = 8;

double area(const Rect& rect) { return rect.width * rect.height; }

// `region`, a window-list rectangle inside `target`, in the ice window's own
// coordinates: origin at its bottom-left corner, y up.
Rect localRect(const Rect& region, const Rect& target, double primaryHeight) {
    // Both rectangles are flipped before subtracting, since a bottom edge in y-up terms depends on
    // y and height together. With a primary height of 900, a target at y 100, 300 high, has its
    // bottom at 500, and a region at y 150, 50 high, has its bottom at 700, so the local y is 200.
    const Rect a = FrostGeometry::appKitFrame(region, primaryHeight);
    const Rect t = FrostGeometry::appKitFrame(target, primaryHeight);
    return {a.minX() - t.minX(), a.minY() - t.minY(), a.width, a.height};
}

bool contains(const Rect& frame, double x, double y) {
    return x >= frame.minX() && x <= frame.maxX() && y >= frame.minY() && y <= frame.maxY();
}

// Both rectangles are y-up. Edges count as inside, so a centre on the border of two screens takes
// the one listed first; a centre on no screen gives nothing.
std::optional<Rect> visibleFrameAt(const std::vector<FrostScreen>& screens, const Rect& rect) {
    for (const FrostScreen& screen : screens) {
        if (contains(screen.frame, rect.midX(), rect.minY() + rect.height / 2)) return screen.visibleFrame;
    }
    return std::nullopt;
}

} // namespace

void FrostOverlayController::layout() { layOut(LayoutWhen::always); }

void FrostOverlayController::layOut(LayoutWhen when) {
    if (groups_.empty()) return;
    std::vector<FrostScreen> screens = world_.screens->screens();
    const std::optional<double> height = primaryHeight(screens);
    if (!height) return;
    // The version is taken before the list is read: a change between the two leaves the older
    // version stored, and the next layout reads the list again.
    LayoutInputs inputs{world_.windowList->version(), {},
                        {std::move(screens), hooks_.visibility(), hooks_.animation(), std::nullopt, {}}};
    LayoutSettings& settings = inputs.settings;
    // Finding the front app reads the workspace and the process table: only
    // where it decides what shows.
    if (settings.visibility == FrostVisibility::frontmost) {
        // In the other modes frontPid stays empty, so a mere change of front app does not make the
        // settings differ.
        if (const auto front = world_.workspace->frontmostApplication()) settings.frontPid = front->pid;
    }
    for (const auto& [name, group] : groups_) settings.groups.emplace_back(name, group->closed);
    // A reader without a version must not count as unchanged: two empty versions compare equal,
    // hence the test that one is present.
    const bool listKept = inputs.listVersion && laidOut_ && laidOut_->listVersion == inputs.listVersion;
    if (!listKept) inputs.list = readWindowList(*world_.windowList, kWindowListOnScreenOnly);
    if (when == LayoutWhen::inputsChanged && laidOut_ && settings == laidOut_->settings &&
        (listKept || inputs.list == laidOut_->list)) {
        // The list was read again under another version but holds the same windows. Storing the
        // new version lets the next call skip the read.
        laidOut_->listVersion = inputs.listVersion;
        return;
    }
    // The old list is moved out only past the early return, which still needs it in laidOut_; the
    // snapshot is replaced as a whole after the groups are laid out.
    if (listKept) inputs.list = std::move(laidOut_->list);
    for (auto& [name, group] : groups_) {
        if (!group->closed) layoutGroup(*group, inputs.list, *height, settings.visibility, settings.frontPid);
    }
    laidOut_ = std::move(inputs);
}

void FrostOverlayController::layoutGroup(Group& group, const WindowList& list, double primaryHeight,
                                         FrostVisibility visibility, std::optional<pid_t> frontPid) {
    if (visibility == FrostVisibility::frontmost) {
        // This process never counts as the front app, even if one of its windows were a target;
        // with no known front app the group is hidden too.
        const bool inFront = frontPid && *frontPid != world_.workspace->currentPid() &&
                             std::any_of(group.targets.begin(), group.targets.end(),
                                         [&](const FrostTargetWindow& t) { return t.ownerPID == *frontPid; });
        if (!inFront) {
            for (Ice& ice : group.ice) ice.surface->orderOut();
            group.pill->orderOut();
            return;
        }
    }
    // Indexed like group.targets, and read below with the index of group.ice, so both vectors must
    // keep the same order.
    std::vector<std::vector<Rect>> local(group.targets.size());
    std::optional<Best> best;
    for (std::size_t i = 0; i < group.targets.size(); ++i) {
        const FrostTargetWindow& target = group.targets[i];
        for (const Rect& region : FrostGeometry::visibleRegions(target, list)) {
            local[i].push_back(localRect(region, target.frame, primaryHeight));
            // Strictly greater, so of two equal areas, such as 400 × 300 and 600 × 200, the first
            // found stays and the hint does not move.
            if (!best || area(region) > area(best->region)) best = Best{region, i};
        }
    }
    const FrostAnimation animation = hooks_.animation();
    for (std::size_t i = 0; i < group.ice.size(); ++i) {
        Ice& ice = group.ice[i];
        const bool hintWanted = best && best->target == i;
        // The mask is set again only when the pieces or the hint changed; hiding a group leaves
        // these stored values matching its surface.
        if (ice.rects != local[i] || ice.hintWanted != hintWanted) {
            ice.rects = local[i];
            ice.hintWanted = hintWanted;
            ice.surface->setMask(ice.rects, hintWanted);
        }
        // No piece of the window is visible, so its ice goes too.
        if (ice.rects.empty()) {
            ice.surface->orderOut();
        } else {
            ice.surface->appear(animation);
            ice.surface->orderFront();
        }
    }
    // Comes after the loop so that the pill is ordered front after the ice and ends up above it.
    placePill(group, best, primaryHeight);
}

void FrostOverlayController::placePill(Group& group, const std::optional<Best>& best, double primaryHeight) {
    if (!best || best->region.width < kPillMinRegionWidth || best->region.height < kPillMinRegionHeight) {
        group.pill->orderOut();
        return;
    }
    const Rect b = FrostGeometry::appKitFrame(best->region, primaryHeight);
    const Rect p = FrostGeometry::pillFrame(b, {kPillWidth, kPillHeight},
                                            visibleFrameAt(world_.screens->screens(), b));
    // Keeps the pill 8 inside the region: in one starting at x 100, a pill proposed at 102 moves
    // to 108. The far limit is applied last and wins if the region is too narrow for both.
    const double x = std::min(std::max(p.minX(), b.minX() + kPillInset), b.maxX() - kPillWidth - kPillInset);
    const double y = std::min(std::max(p.minY(), b.minY() + kPillInset), b.maxY() - kPillHeight - kPillInset);
    group.pillFrame = {x, y, p.width, p.height};
    group.pill->setFrame(group.pillFrame, primaryHeight);
    group.pill->appear();
    group.pill->orderFront();
}

} // namespace qvn
