/*
 * Drives a FrostOverlayController over scripted windows, screens and workspace events, and checks
 * what it asks of recording surfaces. A test sets the window list, calls show(), and then reads
 * the recorded ice and pills, which keep changing as the controller lays them out again. Workspace
 * events trigger those later layouts, while melts end through the surfaces' done callbacks or
 * through time advanced on the manual executor. The controller is built on first use, so whatever
 * it must find at construction has to be scripted before that.
 */
#include "QuorvaneApp/State/Frost/FrostOverlayController.hpp"

#include "QuorvaneApp/State/Frost/RecordingFrostSurfaces.hpp"
#include "QuorvaneApp/State/Frost/ScriptedFrostWorkspace.hpp"
#include "QuorvaneApp/State/Frost/ScriptedWindowList.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

constexpr pid_t kSelf = 900;
constexpr double kPrimaryHeight = 900;

SampledApp appWith(const std::string& name, std::vector<pid_t> pids, std::string kind = "app") {
    SampledApp app;
    app.name = name;
    app.kind = std::move(kind);
    app.pids = std::move(pids);
    return app;
}

// A 1440 × 900 primary screen with a 25-point menu bar, the controller over
// scripted forms, and the settings and pill clicks as plain values.
class FrostOverlayControllerTest : public ::testing::Test {
protected:
    // Screen frames count y upwards from the bottom, so a visible height of 875 from y 0 leaves
    // out the top 25 points.
    FrostOverlayControllerTest() { screens->setScreens({{{0, 0, 1440, kPrimaryHeight}, {0, 0, 1440, 875}}}); }

    // Builds the controller on the first call and returns that same one afterwards. The lister
    // counts only in the call that builds it, so a test that wants another lister resets
    // controller_ first.
    FrostOverlayController& controller(FrostOverlayController::WindowLister lister = {}) {
        if (!controller_) {
            // The hooks read the fixture's fields at the time they are called, so a test can
            // change effect, visibility or animation under a living controller.
            FrostOverlay::Hooks hooks{[this] { return effect; }, [this] { return visibility; },
                                      [this] { return animation; },
                                      [this](const std::string& name) { unfrozen.push_back(name); }};
            controller_ = std::make_unique<FrostOverlayController>(
                executor, std::move(hooks), FrostOverlayController::World{windows, screens, workspace, surfaces},
                std::move(lister));
        }
        return *controller_;
    }

    ManualExecutor executor;
    std::shared_ptr<ScriptedWindowList> windows = std::make_shared<ScriptedWindowList>();
    std::shared_ptr<ScriptedScreens> screens = std::make_shared<ScriptedScreens>();
    std::shared_ptr<ScriptedFrostWorkspace> workspace = std::make_shared<ScriptedFrostWorkspace>(kSelf);
    std::shared_ptr<RecordingFrostSurfaces> surfaces = std::make_shared<RecordingFrostSurfaces>();
    FrostEffect effect = FrostEffect::frost;
    FrostVisibility visibility = FrostVisibility::always;
    FrostAnimation animation = FrostAnimation::melt;
    std::vector<std::string> unfrozen;
    // Declared last so that it is destroyed first, while the executor and the fields its hooks
    // read still exist.
    std::unique_ptr<FrostOverlayController> controller_;
};

TEST_F(FrostOverlayControllerTest, ShowMakesOneGroupPerAppAndNothingWhileTheEffectIsOff) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}, {20, {800, 100, 500, 400}, 2}});
    effect = FrostEffect::off;
    controller().show(appWith("Safari", {10}));
    EXPECT_TRUE(surfaces->ice.empty());

    effect = FrostEffect::edge;
    controller().show(appWith("Safari", {10}));
    // The group for Safari already exists, so this show adds no second ice, although the app now
    // has another window in the list.
    windows->setWindows({{10, {100, 100, 600, 400}, 1}, {10, {800, 100, 500, 400}, 3}});
    controller().show(appWith("Safari", {10}));
    ASSERT_EQ(surfaces->ice.size(), 1u);
    EXPECT_EQ(surfaces->pills.size(), 1u);
    EXPECT_EQ(surfaces->ice[0]->style, FrostEffect::edge);
    EXPECT_EQ(controller().groupNames(), std::vector<std::string>{"Safari"});
}

TEST_F(FrostOverlayControllerTest, IceCoversTheWindowWhereTheWindowListPutsIt) {
    // The window list counts y downwards from the top of the primary screen and the ice frame
    // counts upwards from its bottom. The flip gives 900 - 50 - 400 = 450, and applying it again
    // gives 900 - 450 - 400 = 50.
    const Rect listed{100, 50, 600, 400};
    windows->setWindows({{10, listed, 1}});
    controller().show(appWith("Notes", {10}));
    ASSERT_EQ(surfaces->ice.size(), 1u);
    const RecordedIce& ice = *surfaces->ice[0];
    EXPECT_EQ(ice.frame, (Rect{100, 450, 600, 400}));
    EXPECT_EQ(ice.primaryHeight, kPrimaryHeight);
    EXPECT_EQ(FrostGeometry::appKitFrame(ice.frame, ice.primaryHeight), listed);
    // The rects are relative to the ice's own frame, so a fully visible window gives one that
    // starts at 0, 0.
    EXPECT_EQ(ice.rects, std::vector<Rect>{(Rect{0, 0, 600, 400})});
    EXPECT_TRUE(ice.hintWanted);
    EXPECT_EQ(ice.appeared, FrostAnimation::melt);
    EXPECT_TRUE(ice.front);
}

TEST_F(FrostOverlayControllerTest, SmallWindowsGetNoIce) {
    struct Case {
        RectSize window;
        bool ownLister; // a lister that lets every size through
        bool covered;
    };
    // The default lister needs at least 120 × 80, and both limits are inclusive. With a lister
    // that filters nothing, the controller still keeps a floor of its own at 80 × 60: 79 wide or
    // 59 high is refused, and 80 × 60 is covered.
    const Case cases[] = {
        {{119, 600}, false, false}, {{600, 79}, false, false}, {{120, 80}, false, true},
        {{79, 600}, true, false},   {{600, 59}, true, false},  {{80, 60}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window.width << " x " << c.window.height << (c.ownLister ? " own" : ""));
        surfaces->ice.clear();
        // Without the reset, controller(everySize) would return the previous case's controller and
        // ignore the new lister.
        controller_.reset();
        windows->setWindows({{10, {100, 100, c.window.width, c.window.height}, 1}});
        FrostOverlayController::WindowLister everySize;
        if (c.ownLister) {
            everySize = [this](const std::vector<pid_t>& pids) {
                // The two zeros are the minimum width and height, so this lister drops no window
                // for its size.
                return FrostGeometry::targets(readWindowList(*windows, kWindowListAll), {pids.begin(), pids.end()}, 0, 0);
            };
        }
        controller(everySize).show(appWith("Tiny", {10}));
        EXPECT_EQ(surfaces->ice.size(), c.covered ? 1u : 0u);
        EXPECT_EQ(controller().groupNames().size(), c.covered ? 1u : 0u);
    }
}

TEST_F(FrostOverlayControllerTest, ABareBinaryBorrowsTheWindowsOfTheAppThatLaunchedIt) {
    struct Case {
        std::string origin;
        std::string originKind;
        std::string front;
        bool covered;
    };
    // The origin must be an app whose name matches the front app's. Case is ignored, and one name
    // may extend the other in either direction, as with iTerm and iTerm2. Two letters are too few
    // to match by, so "ab" fails even against an equal name. An origin of kind "bin" lends no
    // windows.
    const Case cases[] = {
        {"Terminal", "app", "Terminal", true}, {"terminal", "app", "Terminal", true},
        {"iTerm", "app", "iTerm2", true},      {"iTerm2", "app", "iTerm", true},
        {"abacus", "app", "ab", false},        {"ab", "app", "ab", false},
        {"Terminal", "bin", "Terminal", false}, {"Ghostty", "app", "Terminal", false},
    };
    // The only window belongs to process 40, the front app. Neither the tool's 70 nor the origin's
    // 60 owns one, so any ice here comes from matching the names.
    windows->setWindows({{40, {0, 0, 800, 600}, 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin + " / " + c.front);
        surfaces->ice.clear();
        controller_.reset();
        workspace->setFront(FrostFrontApp{40, c.front});
        SampledApp tool = appWith("node", {70}, "bin");
        tool.origins.push_back({c.origin, c.originKind, {}, 1, {60}});
        controller().show(tool);
        EXPECT_EQ(surfaces->ice.size(), c.covered ? 1u : 0u);
    }
}

TEST_F(FrostOverlayControllerTest, LastExternalFrontNeverNamesThisProcess) {
    workspace->setFront(FrostFrontApp{kSelf, "Quorvane"});
    // Built here so that it starts with its own process in front and then hears the activations
    // below. With no other app seen yet it has none to name, and its own later activation leaves
    // Terminal remembered.
    controller();
    EXPECT_FALSE(controller().lastExternalFront());
    workspace->activate({40, "Terminal"});
    workspace->activate({kSelf, "Quorvane"});
    EXPECT_EQ(controller().lastExternalFront(), (FrostFrontApp{40, "Terminal"}));
}

TEST_F(FrostOverlayControllerTest, FrontmostVisibilityShowsIceOnlyWhileItsAppIsInFront) {
    visibility = FrostVisibility::frontmost;
    windows->setWindows({{10, {100, 100, 600, 400}, 1}});
    workspace->setFront(FrostFrontApp{10, "Safari"});
    controller().show(appWith("Safari", {10}));
    // The references stay on the same recorded surfaces, whose front flags follow each activation
    // below.
    const RecordedIce& ice = *surfaces->ice[0];
    const RecordedPill& pill = *surfaces->pills[0];
    EXPECT_TRUE(ice.front);
    EXPECT_TRUE(pill.front);

    workspace->activate({20, "Mail"});
    EXPECT_FALSE(ice.front);
    EXPECT_FALSE(pill.front);
    workspace->activate({10, "Safari"});
    EXPECT_TRUE(ice.front);
    EXPECT_EQ(pill.appearances, 2); // the panel fades in only once, on its own
    // This process coming to the front hides the ice as well. It is not passed over here as it is
    // in lastExternalFront().
    workspace->activate({kSelf, "Quorvane"});
    EXPECT_FALSE(ice.front);
    EXPECT_FALSE(pill.front);
}

TEST_F(FrostOverlayControllerTest, IceShowsOnlyOnTheVisiblePartsOfItsWindows) {
    // Front to back: Mail covers Safari's first window whole and the right
    // half of its second.
    windows->setWindows({{20, {0, 0, 700, 900}, 9}, {10, {100, 100, 400, 300}, 1}, {10, {400, 100, 600, 300}, 2}});
    controller().show(appWith("Safari", {10}));
    ASSERT_EQ(surfaces->ice.size(), 2u);
    const RecordedIce& hidden = *surfaces->ice[0];
    const RecordedIce& half = *surfaces->ice[1];
    EXPECT_FALSE(hidden.front);
    EXPECT_TRUE(hidden.rects.empty());
    // The second window spans x 400 to 1000 and Mail covers up to 700. What is left starts 300
    // points into the window and is 300 wide, at the full height.
    EXPECT_EQ(half.rects, std::vector<Rect>{(Rect{300, 0, 300, 300})});
    EXPECT_TRUE(half.front);
    EXPECT_TRUE(half.hintWanted);

    // A window off screen (minimised) shows no ice either.
    windows->setWindows({{10, {100, 100, 400, 300}, 1, false}, {10, {400, 100, 600, 300}, 2}});
    // The end of a process that owns iced windows makes the controller read the list again. Mail
    // is gone from it, so the second window is now visible over its full 600 points.
    workspace->terminate(10);
    EXPECT_TRUE(hidden.rects.empty());
    EXPECT_EQ(half.rects, std::vector<Rect>{(Rect{0, 0, 600, 300})});

    // An unreadable list hides everything.
    windows->setRaw(platform::PropertyList{std::string("not a list")});
    // The space change makes the controller read the unusable list. The ice and the pill are
    // ordered out, not closed.
    workspace->changeSpace();
    EXPECT_FALSE(half.front);
    EXPECT_FALSE(surfaces->pills[0]->front);
}

TEST_F(FrostOverlayControllerTest, ThePillNeedsAPieceAtLeast170By56AndStaysEightInside) {
    struct Case {
        RectSize visible;
        std::optional<Rect> pill;
    };
    // The visible piece's bottom-left corner sits at (100, 744) on screen.
    const Case cases[] = {
        {{169, 200}, std::nullopt},
        {{170, 55}, std::nullopt},
        {{170, 56}, Rect{110, 756, 150, 36}},
        {{400, 300}, Rect{225, 514, 150, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.visible.width << " x " << c.visible.height);
        surfaces->pills.clear();
        controller_.reset();
        // The window is 600 × 600; a window in front leaves only its top-
        // left piece of the given size.
        const double w = c.visible.width;
        const double h = c.visible.height;
        // The list runs front to back. The first window covers everything right of 100 + w and the
        // second everything below 100 + h, which leaves the w × h corner of Safari's window.
        windows->setWindows({{20, {100 + w, 100, 600, 700}, 9}, {20, {100, 100 + h, w, 600}, 8},
                             {10, {100, 100, 600, 600}, 1}});
        controller().show(appWith("Safari", {10}));
        ASSERT_EQ(surfaces->pills.size(), 1u);
        const RecordedPill& pill = *surfaces->pills[0];
        // A group without room for its pill still has one; it just isn't ordered front.
        EXPECT_EQ(pill.front, c.pill.has_value());
        if (c.pill) {
            EXPECT_EQ(pill.frame, *c.pill);
        }
    }
}

TEST_F(FrostOverlayControllerTest, OfEqualPiecesTheFirstWindowGetsTheHintAndThePill) {
    windows->setWindows({{10, {100, 100, 400, 300}, 1}, {10, {600, 100, 400, 300}, 2}});
    controller().show(appWith("Safari", {10}));
    EXPECT_TRUE(surfaces->ice[0]->hintWanted);
    EXPECT_FALSE(surfaces->ice[1]->hintWanted);
    // The first window spans x 100 to 500, so its middle is 300. A pill on the second would have
    // its middle at 800.
    EXPECT_EQ(surfaces->pills[0]->frame.midX(), 300);
}

TEST_F(FrostOverlayControllerTest, AMeltClosesItsGroupWithinTheSafetyTime) {
    struct Case {
        bool animated;
        FrostAnimation animation;
        bool closedAtOnce;
    };
    // A melt that isn't animated, or whose animation is none, closes the ice at once. Fade and
    // melt leave it open until the animations report done or the time limit passes.
    const Case cases[] = {{false, FrostAnimation::melt, true},
                          {true, FrostAnimation::none, true},
                          {true, FrostAnimation::fade, false},
                          {true, FrostAnimation::melt, false}};
    windows->setWindows({{10, {100, 100, 600, 400}, 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.animated << " " << static_cast<int>(c.animation));
        surfaces->ice.clear();
        surfaces->pills.clear();
        animation = c.animation;
        // The same controller serves every case. The previous melt dropped the group's name, so
        // Safari can be shown again and gets new surfaces.
        controller().show(appWith("Safari", {10}));
        const RecordedIce& ice = *surfaces->ice[0];
        controller().melt("Safari", c.animated);
        // The name goes as soon as the melt starts, even while the ice is still open.
        EXPECT_TRUE(controller().groupNames().empty());
        EXPECT_EQ(ice.closed, c.closedAtOnce);
        EXPECT_EQ(ice.fading, c.animation == FrostAnimation::fade && c.animated);
        // No done callback is called in this test, so the timer alone closes the group: still open
        // 1 ms before the limit, closed on it.
        executor.advance(kFrostMeltSafetyClose - 1ms);
        EXPECT_EQ(ice.closed, c.closedAtOnce);
        executor.advance(1ms);
        EXPECT_TRUE(ice.closed);
        EXPECT_TRUE(surfaces->pills[0]->closed);
    }
}

TEST_F(FrostOverlayControllerTest, AMeltRevealsFromThePillAndEndsWhenEveryAnimationHasFinished) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}, {10, {800, 100, 300, 200}, 2}});
    controller().show(appWith("Safari", {10}));
    const Rect pill = surfaces->pills[0]->frame;
    controller().melt("Safari", true);
    const RecordedIce& first = *surfaces->ice[0];
    // The melt starts from the pill's centre, measured from the ice's own corner. The ice frame is
    // at (100, 400) and the pill at (325, 414), so the centre (400, 432) becomes (300, 32).
    EXPECT_EQ(first.meltFrom, (IcePoint{pill.midX() - first.frame.x, pill.y + pill.height / 2 - first.frame.y}));
    // The group has three animations to wait for, two ices and one pill. Nothing closes until the
    // last reports done, and then everything closes together without the executor moving.
    first.done();
    surfaces->ice[1]->done();
    EXPECT_FALSE(first.closed);
    surfaces->pills[0]->done();
    EXPECT_TRUE(first.closed);
    EXPECT_TRUE(surfaces->ice[1]->closed);
}

TEST_F(FrostOverlayControllerTest, PruneMeltsWhatIsNoLongerFrozenAndOnlyOnce) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}, {20, {800, 100, 500, 400}, 2}});
    controller().show(appWith("Safari", {10}));
    controller().show(appWith("Mail", {20}));
    // prune() is given the names that are still frozen and melts the groups of the others.
    controller().prune({"Mail"});
    EXPECT_EQ(controller().groupNames(), std::vector<std::string>{"Mail"});
    controller().prune({});
    // Both groups are already melting and out of the names, so this prune and the melt of Safari
    // below find nothing to act on.
    controller().prune({});
    controller().melt("Safari", true);
    EXPECT_TRUE(controller().groupNames().empty());
    // A start point was recorded, so prune() runs the animated melt and doesn't just close the
    // ice.
    EXPECT_EQ(surfaces->ice[0]->meltFrom.has_value(), true);
    executor.advance(kFrostMeltSafetyClose);
    EXPECT_TRUE(surfaces->ice[0]->closed);
    EXPECT_TRUE(surfaces->ice[1]->closed);
}

TEST_F(FrostOverlayControllerTest, ReapplyingSettingsRestylesChangesAndLaysOutAgain) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}});
    controller().show(appWith("Safari", {10}));
    const RecordedIce& ice = *surfaces->ice[0];
    const int reads = windows->reads();
    controller().reapplySettings();
    EXPECT_EQ(ice.styleChanges, 0);
    // The single change is the mask set by show().
    EXPECT_EQ(ice.maskChanges, 1); // an unchanged layout leaves the mask alone
    EXPECT_EQ(windows->reads(), reads + 1);

    effect = FrostEffect::glass;
    controller().reapplySettings();
    EXPECT_EQ(ice.style, FrostEffect::glass);
    EXPECT_EQ(ice.styleChanges, 1);

    effect = FrostEffect::off;
    controller().reapplySettings();
    EXPECT_TRUE(ice.closed);
    // Turning the effect off closes the ice directly, with no melt started.
    EXPECT_FALSE(ice.meltFrom);
    EXPECT_TRUE(controller().groupNames().empty());
}

// The ends of the processes whose windows are iced, and restacks: each
// watched for only while some ice is up, and again for the next ice; the
// ends of those processes alone, so nothing else on the machine costs the
// app. A restack lays the ice out and orders it front again, over a window
// raised without an activation.
TEST_F(FrostOverlayControllerTest, TerminationsAndRestacksAreWatchedOnlyWhileThereIsIce) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}, {30, {800, 100, 400, 300}, 3}});
    // Built before the count is taken, so that idle includes the observers the controller holds
    // even without ice.
    controller();
    const std::size_t idle = workspace->observerCount();
    // The second round shows that the watches dropped at the end of the first are set up again for
    // new ice.
    for (int round = 0; round < 2; ++round) {
        controller().show(appWith("Safari", {10, 11}));
        // One observer is for process ends and one for restacks. Process 11 has no window in the
        // list, so only 10 is watched.
        EXPECT_EQ(workspace->observerCount(), idle + 2);
        EXPECT_EQ(workspace->watchedEnds(), std::vector<pid_t>{10}) << "the owners of the iced windows";
        RecordedIce& ice = *surfaces->ice.back();
        const int reads = windows->reads();
        workspace->terminate(20);
        EXPECT_EQ(windows->reads(), reads) << "another process's end";
        workspace->terminate(10);
        EXPECT_EQ(windows->reads(), reads + 1);
        // Cleared by hand to stand for a window raised over the ice. Only a new order to the front
        // sets it again.
        ice.front = false;
        workspace->restack();
        EXPECT_EQ(windows->reads(), reads + 2);
        EXPECT_TRUE(ice.front);
        controller().show(appWith("Terminal", {30}));
        EXPECT_EQ(workspace->watchedEnds(), (std::vector<pid_t>{10, 30}));
        // An unanimated melt closes at once, so the watch narrows to Terminal's process right away
        // and ends with the last group.
        controller().melt("Safari", false);
        EXPECT_EQ(workspace->watchedEnds(), std::vector<pid_t>{30});
        controller().melt("Terminal", false);
        EXPECT_EQ(workspace->observerCount(), idle);
    }
    controller().show(appWith("Safari", {10}));
    // closeAll() has to drop the watches too, just as melting the last group does.
    controller().closeAll();
    EXPECT_EQ(workspace->observerCount(), idle);
}

// Restacks put the ice back above its windows; an activation lays out
// again only where it changed what the layout reads, so the one right after
// the restack it caused leaves the ice as it is.
TEST_F(FrostOverlayControllerTest, AnActivationThatChangedNothingLeavesTheIceAsItIs) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}, {30, {800, 100, 400, 300}, 3}});
    controller().show(appWith("Safari", {10}));
    RecordedIce& ice = *surfaces->ice.back();
    ice.front = false;
    workspace->activate({30, "Terminal"});
    EXPECT_FALSE(ice.front) << "nothing changed";
    // The two windows don't overlap, so the visible pieces stay the same and only the order in the
    // list differs. That alone is enough for a new layout.
    windows->setWindows({{30, {800, 100, 400, 300}, 3}, {10, {100, 100, 600, 400}, 1}});
    workspace->activate({10, "Safari"});
    EXPECT_TRUE(ice.front) << "the stacking changed";
}

// A reader that tells the list stayed the same spares the activation its
// read; a change it tells is read and laid out.
TEST_F(FrostOverlayControllerTest, AnActivationReadsTheListOnlyWhereItsReaderToldOfAChange) {
    // With a version set, the controller can compare it and skip the read. In the test above none
    // is set.
    windows->setVersion(1);
    windows->setWindows({{10, {100, 100, 600, 400}, 1}, {30, {800, 100, 400, 300}, 3}});
    controller().show(appWith("Safari", {10}));
    RecordedIce& ice = *surfaces->ice.back();
    ice.front = false;
    const int reads = windows->reads();
    workspace->activate({30, "Terminal"});
    EXPECT_EQ(windows->reads(), reads);
    EXPECT_FALSE(ice.front);

    windows->setWindows({{30, {800, 100, 400, 300}, 3}, {10, {100, 100, 600, 400}, 1}});
    // The new list and its version must both be in place before the activation, because the
    // version is what makes the controller read.
    windows->setVersion(2);
    workspace->activate({10, "Safari"});
    EXPECT_EQ(windows->reads(), reads + 1);
    EXPECT_TRUE(ice.front);
}

TEST_F(FrostOverlayControllerTest, AfterTearDownNothingLaysOutOrCloses) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}});
    controller().show(appWith("Safari", {10}));
    controller().tearDown();
    EXPECT_TRUE(surfaces->ice[0]->closed);
    // Zero, not the idle count: tearDown() also drops the observers held without ice.
    EXPECT_EQ(workspace->observerCount(), 0u);
    const int reads = windows->reads();
    controller().show(appWith("Mail", {10}));
    // A show() after tearDown() still reads the list, so the count is taken again here. The
    // comparison below then measures only the two workspace events.
    const int afterShow = windows->reads();
    workspace->activate({10, "Safari"});
    workspace->changeSpace();
    EXPECT_EQ(windows->reads(), afterShow);
    EXPECT_GT(afterShow, reads);
}

TEST_F(FrostOverlayControllerTest, ThePillUnfreezesWhileTheControllerLives) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}});
    controller().show(appWith("Safari", {10}));
    controller().melt("Safari", true);
    // Holds the pill itself, so its callbacks can still be called once the controller is gone.
    const auto pill = surfaces->pills[0];
    // The pill still reports its app while the melt is running.
    pill->action();
    EXPECT_EQ(unfrozen, std::vector<std::string>{"Safari"});

    controller_.reset();
    // The action, the done callback and the pending close timer all outlive the controller. Each
    // must find it gone and do nothing, so the list of unfrozen names stays at one.
    pill->action();
    pill->done();
    executor.advance(kFrostMeltSafetyClose);
    EXPECT_EQ(unfrozen.size(), 1u);
}

TEST_F(FrostOverlayControllerTest, WithoutAScreenOrAWindowListThereIsNoIce) {
    windows->setWindows({{10, {100, 100, 600, 400}, 1}});
    screens->setScreens({});
    controller().show(appWith("Safari", {10}));
    // A primary screen of height 0 counts as no screen, since window positions are flipped against
    // that height.
    screens->setScreens({{{0, 0, 1440, 0}, {0, 0, 1440, 0}}});
    controller().show(appWith("Safari", {10}));
    screens->setScreens({{{0, 0, 1440, kPrimaryHeight}, {0, 0, 1440, 875}}});
    // The screens are valid again, so this case depends on the missing window list alone. The
    // check below covers all three shows, as the recorded ice is not cleared between them.
    windows->setRaw(std::nullopt);
    controller().show(appWith("Safari", {10}));
    EXPECT_TRUE(surfaces->ice.empty());
}

} // namespace
} // namespace qvn
