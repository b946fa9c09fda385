// The popover on Qt's offscreen platform over the session and workload
// parts (and those under them): settings
// read back from config.json, banners and frozen names as the parts publish
// them, and real app processes frozen and resumed.

#include "QuorvaneApp/Views/Popover/PopoverView.hpp"

#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/State/Popover/PopoverModel.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"
#include "Views/ViewFixture.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// Shows a PopoverView over the fixture's parts. A test calls show() first, because apply() leaves
// the view alone but banners() and button() search it, and then changes the parts or clicks and
// lets settle() bring the view up to date.
class PopoverViewTest : public testing::ViewFixture {
protected:
    void TearDown() override {
        // The view was built on the session and workload parts, so it goes before the base fixture
        // is torn down.
        view.reset();
        processes.clear();
        ViewFixture::TearDown();
    }
    PopoverView& show(int height = 900) {
        // A second call replaces the view, which ends the life of the reference returned earlier.
        view = std::make_unique<PopoverView>(parts().session(), parts().workload(), popoverPresets(), [] {});
        view->resize(static_cast<int>(kPopoverWidth), height);
        view->show();
        settle();
        return *view;
    }
    void apply(const nlohmann::json& fields) {
        applyPartFields(parts(), fields);
        settle();
    }
    // Hidden banners are left out. The tests pick banners by index, so they rely on the order in
    // which findChildren() walks the widget tree.
    std::vector<const BannerView*> banners() const {
        std::vector<const BannerView*> found;
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            if (const auto* banner = dynamic_cast<const BannerView*>(widget); banner && banner->isVisible()) {
                found.push_back(banner);
            }
        }
        return found;
    }
    QAbstractButton* button(const QString& name) const {
        for (QAbstractButton* candidate : view->findChildren<QAbstractButton*>()) {
            // The accessible name wins over the text, so a button that draws its own caption is
            // found as well. The result is null when no visible button matches.
            const QString shown = candidate->accessibleName().isEmpty() ? candidate->text() : candidate->accessibleName();
            if (shown == name && candidate->isVisible()) return candidate;
        }
        return nullptr;
    }
    nlohmann::json saved() const {
        std::ifstream file(configDir() / "config.json");
        return nlohmann::json::parse(file);
    }
    // Gives exactly three banners: one in the warning tone, the helper's error and the result
    // "Resumed Orca.". The five frozen names add height but no banner, which is what the scrolling
    // test needs.
    const nlohmann::json threeBannersAndFiveNames{
        {"sessionSnapshot", {{"kind", "timed"}, {"remaining", 1500}, {"totalDuration", 1800}}},
        {"powerSnapshot", {{"onAC", false}, {"percent", 15}}},
        {"helperError", "connect: refused"},
        {"banner", {{"text", "Resumed Orca."}, {"tone", "info"}}},
        {"frozenNames", {"A", "B", "C", "D", "E"}}};

    std::unique_ptr<PopoverView> view;
    std::vector<std::unique_ptr<testing::ChildGroup>> processes;
};

TEST_F(PopoverViewTest, ATapOnTheResultBannerClearsOnlyIt) {
    show();
    apply(threeBannersAndFiveNames);
    ASSERT_EQ(banners().size(), 3u);
    EXPECT_EQ(banners()[0]->tone(), Tone::warning);
    EXPECT_EQ(banners()[1]->textLabel().text(), QStringLiteral("Helper: connect: refused"));

    // banners() hands out const pointers, while mouseClick() needs a widget it can send events to.
    QTest::mouseClick(const_cast<BannerView*>(banners()[1]), Qt::LeftButton);
    settle();
    EXPECT_TRUE(parts().context().banner().value()) << "the helper's banner stays";

    // The list is fetched again because settle() has run since the last click, and older pointers
    // may no longer be the banners on show.
    QTest::mouseClick(const_cast<BannerView*>(banners()[2]), Qt::LeftButton);
    settle();
    EXPECT_FALSE(parts().context().banner().value());
    EXPECT_EQ(banners().size(), 2u);
    EXPECT_TRUE(parts().session().helperError().value());
}

TEST_F(PopoverViewTest, KeepDisplayAwakeIsSavedAndShownAsStored) {
    show();
    auto* toggle = dynamic_cast<SwitchToggle*>(button(QStringLiteral("Keep display awake")));
    ASSERT_NE(toggle, nullptr);
    // The opposite of whatever is shown now, so the test does not depend on the default.
    const bool wanted = !toggle->value();
    toggle->click();
    settle();
    EXPECT_EQ(saved()["keepDisplayAwake"], wanted);
    // Looked up again after the save, so that the check is on the toggle that is shown now.
    toggle = dynamic_cast<SwitchToggle*>(button(QStringLiteral("Keep display awake")));
    EXPECT_EQ(toggle->value(), wanted);
}

TEST_F(PopoverViewTest, TallContentScrollsAndIdleContentFits) {
    show(900);
    EXPECT_FALSE(view->scrolls());
    const int idleHeight = view->sizeHint().height();
    apply(threeBannersAndFiveNames);
    EXPECT_GT(view->sizeHint().height(), idleHeight) << "the popup follows the content's height";
    view->resize(static_cast<int>(kPopoverWidth), 400);
    settle();
    EXPECT_TRUE(view->scrolls());
    // The content scrolls although no bar is ever shown for it.
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(PopoverViewTest, UnfreezeButtonsResumeRealApps) {
    // Starts an app under a name of its own, freezes it through the workload part and returns its
    // name and process id. The executor has to be run here for the freeze to finish. A failure is
    // only an EXPECT, because ASSERT returns without a value and this lambda returns a pair.
    const auto launch = [&] {
        const std::string name = "Foo-" + testing::uniqueSuffix();
        testing::FakeAppBundle bundle(root(), name, testing::plistText("CFBundleIdentifier", "com.example." + name));
        processes.push_back(bundle.launch());
        SampledApp app;
        app.name = name;
        app.kind = "app";
        app.pids = {processes.back()->pid()};
        const auto handle = spawn(executor, parts().workload().freeze(app));
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }, 20s));
        return std::pair{name, processes.back()->pid()};
    };
    show();
    const auto [first, firstPid] = launch();
    settle();
    // T is the state of a stopped process and S that of a sleeping one, so the system itself
    // confirms the freeze and not just the part's list.
    ASSERT_EQ(testing::processState(firstPid), 'T');
    QAbstractButton* unfreeze = button(QStringLiteral("Unfreeze ") + QString::fromStdString(first));
    ASSERT_NE(unfreeze, nullptr);
    unfreeze->click();
    ASSERT_TRUE(executor.runUntil([&] { return parts().workload().frozenNames().value().empty(); }, 20s));
    settle();
    // The list of names can be empty before the process is seen running again, so its state is
    // awaited separately.
    EXPECT_TRUE(testing::waitUntil([&] { return testing::processState(firstPid) == 'S'; }, 10s));
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("frozenBlock")), nullptr) << "the block goes";

    const auto [second, secondPid] = launch();
    const auto [third, thirdPid] = launch();
    settle();
    QAbstractButton* all = button(QStringLiteral("Unfreeze All"));
    ASSERT_NE(all, nullptr);
    all->click();
    ASSERT_TRUE(executor.runUntil([&] { return parts().workload().frozenNames().value().empty(); }, 20s));
    // Both must be seen asleep in the same look. The ids are copied under new names because
    // structured bindings cannot be captured directly before C++20.
    EXPECT_TRUE(testing::waitUntil([&, p1 = secondPid, p2 = thirdPid] {
        return testing::processState(p1) == 'S' && testing::processState(p2) == 'S';
    }, 10s));
}

} // namespace
} // namespace qvn
