/*
 * Lays ice over the windows of an app and its launchers, with one pill per app whose action calls
 * the unfreeze hook. Showing builds a group of surfaces and keeps it in groups_ under the app's
 * name; melting takes it out at once and, when animated, parks it in melting_ until its surfaces
 * are done. Activations, space changes, restacks and process ends all lead to a new layout. Each
 * change to which groups exist must be followed by watchWhileCovering, which matches the observers
 * to them. Callbacks reach the controller through its lifetime and do nothing once it has ended.
 */
#include "QuorvaneApp/State/Frost/FrostOverlayController.hpp"

#include "QuorvaneApp/State/Frost/PillModel.hpp"
#include "QVNCore/Support/Characters.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <set>
#include <vector>

namespace qvn {
namespace {

constexpr double kListerMinWidth = 120;
constexpr double kListerMinHeight = 80;
// Checked in makeGroup on the converted frame, so this limit also holds for windows from a lister
// passed in by the caller.
constexpr double kIceMinWidth = 80;
constexpr double kIceMinHeight = 60;
constexpr std::int64_t kShortestMatchingName = 3;

// A launcher named after the app the user was last in: either name starts
// with the other, both at least three characters long.
bool namesMatch(const std::string& origin, const std::string& front) {
    const std::string o = lowercased(origin);
    const std::string f = lowercased(front);
    // The minimum keeps very short names from matching by chance: "term" and "terminal" match,
    // while "te" and "terminal" do not, though one starts with the other.
    if (characterCount(o) < kShortestMatchingName || characterCount(f) < kShortestMatchingName) return false;
    return f.starts_with(o) || o.starts_with(f);
}

} // namespace

// The default lister is built from world_, not from the parameter already moved from, so world_
// has to be declared before lister_ in the class.
FrostOverlayController::FrostOverlayController(MainExecutor& executor, Hooks hooks, World world, WindowLister lister)
    : executor_(executor), hooks_(std::move(hooks)), world_(std::move(world)),
      lister_(lister ? std::move(lister) : defaultWindowLister(world_.windowList)) {
    FrostWorkspace& workspace = *world_.workspace;
    // Seeds the last outside app, so that coveredWindows can borrow its windows before any
    // activation has been seen.
    if (auto front = workspace.frontmostApplication(); front && front->pid != workspace.currentPid()) {
        lastExternalFront_ = std::move(front);
    }
    const auto self = lifetime_.ref(*this);
    observers_.push_back(workspace.observeActivation([self](const FrostFrontApp& app) {
        if (const auto live = self.lock()) live->frontmostDidChange(app);
    }));
    observers_.push_back(workspace.observeSpaceChange(relayout()));
}

// Ended before the members are destroyed, so a callback arriving during destruction finds no
// controller.
FrostOverlayController::~FrostOverlayController() { lifetime_.end(); }

std::function<void()> FrostOverlayController::relayout() {
    return [self = lifetime_.ref(*this)] {
        if (const auto live = self.lock()) live->layout();
    };
}

// Only the ends of the processes whose windows are iced change the ice,
// and learning of a restack takes a look at the window restacked, so both
// are watched for only while some ice is up, the ends only of those
// processes. A restack needs a layout where a window comes to the front
// without an activation: the ice goes back above it.
void FrostOverlayController::watchWhileCovering() {
    if (groups_.empty() || tornDown_) {
        terminations_.reset();
        watchedEnds_.clear();
        restacks_.reset();
        return;
    }
    // A set gives each process once and in order, so the comparison below sees real changes only:
    // owners 40, 12 and 40 become 12 and 40 however the groups are arranged.
    std::set<pid_t> owners;
    for (const auto& [name, group] : groups_) {
        for (const FrostTargetWindow& target : group->targets) owners.insert(target.ownerPID);
    }
    std::vector<pid_t> ends(owners.begin(), owners.end());
    if (!terminations_ || ends != watchedEnds_) {
        // Dropped first, so that the old and the new observation never overlap.
        terminations_.reset();
        terminations_ = world_.workspace->observeTermination(ends, relayout());
        watchedEnds_ = std::move(ends);
    }
    // Not tied to particular processes, so unlike the observation above it need not be renewed
    // when the owners change.
    if (!restacks_) restacks_ = world_.workspace->observeStackChange(relayout());
}

// The returned function can be called repeatedly, since it copies the world for each controller.
// It keeps only a reference to the executor, which must outlive it.
FrostOverlay::Factory FrostOverlayController::factory(MainExecutor& executor, World world) {
    return [&executor, world = std::move(world)](Hooks hooks) {
        return std::make_unique<FrostOverlayController>(executor, std::move(hooks), world);
    };
}

FrostOverlayController::WindowLister
FrostOverlayController::defaultWindowLister(std::shared_ptr<const WindowListReading> windowList) {
    return [windowList = std::move(windowList)](const std::vector<pid_t>& pids) -> std::vector<FrostTargetWindow> {
        if (pids.empty()) return {};
        return FrostGeometry::targets(readWindowList(*windowList, kWindowListAll), {pids.begin(), pids.end()},
                                      kListerMinWidth, kListerMinHeight);
    };
}

// The first screen is taken as the primary one. Without a usable height frames cannot be
// converted, and show then puts up nothing.
std::optional<double> FrostOverlayController::primaryHeight(const std::vector<FrostScreen>& screens) {
    if (screens.empty() || screens.front().frame.height <= 0) return std::nullopt;
    return screens.front().frame.height;
}

// Show

void FrostOverlayController::show(const SampledApp& app) {
    // A second call for the same name leaves the existing group as it is, so repeated samples do
    // not stack ice.
    if (hooks_.effect() == FrostEffect::off || groups_.contains(app.name)) return;
    const std::optional<double> height = primaryHeight(world_.screens->screens());
    if (!height) return;
    auto group = makeGroup(app.name, coveredWindows(app), *height);
    if (!group) return;
    groups_.emplace(app.name, std::move(group));
    // Needs the group already in groups_, because the processes to watch are gathered from there.
    watchWhileCovering();
    layout();
}

// The windows of the app and of its launchers; a bare binary without
// windows of its own borrows those of the app the user was last in, when
// that app launched it.
std::vector<FrostTargetWindow> FrostOverlayController::coveredWindows(const SampledApp& app) const {
    std::vector<pid_t> pids = app.pids;
    for (const ProcessOrigin& origin : app.origins) pids.insert(pids.end(), origin.pids.begin(), origin.pids.end());
    const std::vector<FrostTargetWindow> windows = lister_(pids);
    if (!windows.empty() || app.kind != "bin" || !lastExternalFront_) return windows;
    for (const ProcessOrigin& origin : app.origins) {
        // Both tests must pass: a launcher that is itself an app, and a name that fits the last
        // outside app. The first match decides, even if it yields no windows.
        if (origin.kind != "app" || !namesMatch(origin.name, lastExternalFront_->name)) continue;
        pids.push_back(lastExternalFront_->pid);
        return lister_(pids);
    }
    return windows;
}

// Returns null when no window is large enough, and then no pill is made. A frame of 100 by 50 is
// skipped for its height; one of 100 by 70 gets ice.
std::shared_ptr<FrostOverlayController::Group>
FrostOverlayController::makeGroup(const std::string& name, const std::vector<FrostTargetWindow>& windows,
                                  double primaryHeight) {
    auto group = std::make_shared<Group>();
    group->name = name;
    for (const FrostTargetWindow& window : windows) {
        const Rect frame = FrostGeometry::appKitFrame(window.frame, primaryHeight);
        if (frame.width < kIceMinWidth || frame.height < kIceMinHeight) continue;
        const FrostEffect style = hooks_.effect();
        // Ice and targets grow together, so the same index in both belongs to the same window.
        group->ice.push_back({world_.surfaces->makeIce(frame, primaryHeight, style), frame, style, {}, false});
        group->targets.push_back(window);
    }
    if (group->ice.empty()) return nullptr;
    group->pill = world_.surfaces->makePill();
    group->pillFrame = {0, 0, kPillWidth, kPillHeight};
    // Captures the name and not the group: the group owns the pill, and an action owning the group
    // would keep both alive for good.
    group->pill->setAction([self = lifetime_.ref(*this), name] {
        if (const auto live = self.lock()) live->hooks_.unfreeze(name);
    });
    return group;
}

// Melt, prune, settings, quit

void FrostOverlayController::melt(const std::string& name, bool animated) {
    const auto found = groups_.find(name);
    if (found == groups_.end()) return;
    const std::shared_ptr<Group> group = found->second;
    // Leaves groups_ before the animation starts, so show can build a new group under the same
    // name while this one still melts.
    groups_.erase(found);
    watchWhileCovering();
    const FrostAnimation animation = animated ? hooks_.animation() : FrostAnimation::none;
    if (animation == FrostAnimation::none) {
        group->close();
        return;
    }
    runMelt(group, animation);
}

// Closes the group when its last surface reports back, or when the safety delay is over, whichever
// comes first. Three panes and a pill count down from four.
void FrostOverlayController::runMelt(const std::shared_ptr<Group>& group, FrostAnimation animation) {
    melting_.push_back(group);
    // Held weakly, so that callbacks stored by the surfaces do not keep their own group alive;
    // melting_ is the owner meanwhile.
    const std::weak_ptr<Group> held = group;
    const auto self = lifetime_.ref(*this);
    // Counted in full before any animation starts, so a surface that finishes at once cannot bring
    // the count to zero early.
    auto pending = std::make_shared<std::size_t>(group->ice.size() + (group->pill ? 1 : 0));
    const auto oneDone = [self, held, pending] {
        if (*pending > 0) --*pending;
        if (*pending > 0) return;
        if (const auto live = self.lock()) live->closeMelting(held);
    };
    for (Ice& ice : group->ice) {
        if (animation == FrostAnimation::fade) {
            ice.surface->fadeOut(oneDone);
        } else {
            const Rect& pill = group->pillFrame;
            // The point to melt towards is the pill's centre measured from the pane's own origin:
            // a centre at 560, 300 and a pane at 400, 100 give 160, 200.
            ice.surface->melt({pill.midX() - ice.frame.x, pill.y + pill.height / 2 - ice.frame.y}, oneDone);
        }
    }
    if (group->pill) group->pill->fadeOutButton(oneDone);
    executor_.postAfter(kFrostMeltSafetyClose, [self, held] {
        if (const auto live = self.lock()) live->closeMelting(held);
    });
}

// May be called twice for one group, by the last surface and by the safety delay; the second call
// finds the group gone or already closed.
void FrostOverlayController::closeMelting(const std::weak_ptr<Group>& held) {
    const std::shared_ptr<Group> group = held.lock();
    if (!group) return;
    group->close();
    std::erase(melting_, group);
}

void FrostOverlayController::prune(const std::set<std::string>& keeping) {
    // Walks a copy of the names, because melt erases from groups_ and would invalidate an iterator
    // into it.
    for (const std::string& name : groupNames()) {
        if (!keeping.contains(name)) melt(name, true);
    }
}

void FrostOverlayController::reapplySettings() {
    // Switching the effect off closes the groups at once, without a melt. Otherwise only panes in
    // another style are changed, and the layout follows.
    const FrostEffect effect = hooks_.effect();
    if (effect == FrostEffect::off) {
        closeGroups();
        return;
    }
    for (auto& [name, group] : groups_) {
        for (Ice& ice : group->ice) {
            if (ice.style == effect) continue;
            ice.style = effect;
            ice.surface->setStyle(effect);
        }
    }
    layout();
}

void FrostOverlayController::tearDown() {
    // Nothing here clears the flag again; while it is set, watchWhileCovering drops its
    // observations whatever groups_ holds.
    tornDown_ = true;
    closeGroups();
    observers_.clear();
}

void FrostOverlayController::closeAll() { closeGroups(); }

void FrostOverlayController::closeGroups() {
    // Emptied before any surface is closed, so code that runs during the closing already sees no
    // groups.
    auto groups = std::move(groups_);
    groups_.clear();
    watchWhileCovering();
    for (auto& [name, group] : groups) group->close();
}

std::vector<std::string> FrostOverlayController::groupNames() const {
    std::vector<std::string> names;
    for (const auto& [name, group] : groups_) names.push_back(name);
    return names;
}

void FrostOverlayController::frontmostDidChange(const FrostFrontApp& app) {
    // This app coming to the front does not replace the remembered outside app, but it still calls
    // for a layout.
    if (app.pid != world_.workspace->currentPid()) lastExternalFront_ = app;
    layOut(LayoutWhen::inputsChanged);
}

// The flag is set before the surfaces are touched, so a repeated or nested call does nothing.
void FrostOverlayController::Group::close() {
    if (closed) return;
    closed = true;
    for (Ice& window : ice) {
        window.surface->orderOut();
        window.surface->close();
    }
    if (pill) {
        pill->orderOut();
        pill->close();
    }
}

} // namespace qvn
