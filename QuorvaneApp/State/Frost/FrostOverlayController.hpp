#pragma once
// Ice over the visible windows of frozen apps: one group of ice windows and
// an Unfreeze pill per app, laid out again after every app activation,
// space change, end of a process whose windows are iced and restack of
// another app's window, a new group and a settings change (those ends and
// restacks are watched for only while there is ice).
// Each ice window keeps the frame its window had when the group was made;
// only its mask follows the current window list, and the pill sits near the
// bottom centre of the largest visible piece of the app's windows.
//
// It sees the world through four interfaces (window list, screens,
// workspace, surfaces), which it owns. Window-list rectangles are y-down from
// the primary screen's top-left corner, screen rectangles y-up from its
// bottom-left corner; the primary screen's height converts one into the
// other. Its providers are read every time. Everything it hands out (the
// workspace handlers, the pill's action, the melt's completions and its
// safety close) holds it weakly and does nothing once it is gone. Main
// executor only.

#include "QuorvaneApp/State/Frost/FrostSurfaces.hpp"
#include "QuorvaneApp/State/Frost/FrostWorkspace.hpp"
#include "QuorvaneApp/State/Frost/ScreenListing.hpp"
#include "QuorvaneApp/State/Frost/WindowListReading.hpp"
#include "QuorvaneApp/State/FrostOverlay.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Services/FrostGeometry.hpp"

#include <chrono>
#include <cstdint>
#include <optional>

namespace qvn {

// A melt closes its group this long after it began, whatever its
// animations did.
inline constexpr auto kFrostMeltSafetyClose = std::chrono::milliseconds(1200);

class FrostOverlayController final : public FrostOverlay {
public:
    using WindowLister = std::function<std::vector<FrostTargetWindow>(const std::vector<pid_t>& pids)>;

    struct World {
        std::shared_ptr<const WindowListReading> windowList;
        std::shared_ptr<const ScreenListing> screens;
        std::shared_ptr<FrostWorkspace> workspace;
        std::shared_ptr<FrostSurfaceFactory> surfaces;
    };

    // `lister` finds the windows to cover; the default lister over the
    // world's window list when empty.
    FrostOverlayController(MainExecutor& executor, Hooks hooks, World world, WindowLister lister = {});
    ~FrostOverlayController() override;
    static Factory factory(MainExecutor& executor, World world);

    // Every window but the desktop's, at least 120 × 80, of the given pids;
    // none when the list is missing or malformed.
    static WindowLister defaultWindowLister(std::shared_ptr<const WindowListReading> windowList);

    void show(const SampledApp& app) override;
    void melt(const std::string& name, bool animated) override;
    void prune(const std::set<std::string>& keeping) override;
    void reapplySettings() override;
    void tearDown() override;
    void closeAll() override;
    std::vector<std::string> groupNames() const override;

    void layout();
    void frontmostDidChange(const FrostFrontApp& app);
    // The last app other than this process that came to the front.
    const std::optional<FrostFrontApp>& lastExternalFront() const { return lastExternalFront_; }

private:
    struct Ice {
        std::unique_ptr<FrostIceSurface> surface;
        Rect frame; // screen coordinates, as made
        FrostEffect style;
        std::vector<Rect> rects;
        bool hintWanted = false;
    };
    struct Group {
        std::string name;
        std::vector<FrostTargetWindow> targets;
        std::vector<Ice> ice;
        std::unique_ptr<FrostPillSurface> pill;
        Rect pillFrame;
        bool closed = false;
        // Idempotent.
        void close();
    };
    struct Best {
        Rect region; // window-list coordinates
        std::size_t target = 0;
    };
    // Everything a layout decides from, but where the ice stands in the
    // stack: restacks lay out again for that. So an activation lays out
    // again only when it changed one of these; right after the restack it
    // caused, nothing is left to do. The list is read again only where its
    // reader cannot tell that it stayed the same.
    enum class LayoutWhen { always, inputsChanged };
    struct LayoutSettings {
        std::vector<FrostScreen> screens;
        FrostVisibility visibility = FrostVisibility::always;
        FrostAnimation animation = FrostAnimation::melt;
        std::optional<pid_t> frontPid;
        std::vector<std::pair<std::string, bool>> groups; // and whether each is closed
        bool operator==(const LayoutSettings&) const = default;
    };
    struct LayoutInputs {
        std::optional<std::uint64_t> listVersion;
        WindowList list;
        LayoutSettings settings;
    };

    void layOut(LayoutWhen when);
    std::function<void()> relayout();
    void watchWhileCovering();
    static std::optional<double> primaryHeight(const std::vector<FrostScreen>& screens);
    std::vector<FrostTargetWindow> coveredWindows(const SampledApp& app) const;
    std::shared_ptr<Group> makeGroup(const std::string& name, const std::vector<FrostTargetWindow>& windows,
                                     double primaryHeight);
    void layoutGroup(Group& group, const WindowList& list, double primaryHeight, FrostVisibility visibility,
                     std::optional<pid_t> frontPid);
    void placePill(Group& group, const std::optional<Best>& best, double primaryHeight);
    void runMelt(const std::shared_ptr<Group>& group, FrostAnimation animation);
    void closeMelting(const std::weak_ptr<Group>& group);
    void closeGroups();

    MainExecutor& executor_;
    Hooks hooks_;
    World world_;
    WindowLister lister_;
    std::map<std::string, std::shared_ptr<Group>> groups_;
    // Groups out of the table whose melt still runs.
    std::vector<std::shared_ptr<Group>> melting_;
    std::vector<FrostObserver> observers_;
    FrostObserver terminations_;
    std::vector<pid_t> watchedEnds_; // sorted
    FrostObserver restacks_;
    bool tornDown_ = false;
    std::optional<FrostFrontApp> lastExternalFront_;
    std::optional<LayoutInputs> laidOut_;
    Lifetime lifetime_;
};

} // namespace qvn
