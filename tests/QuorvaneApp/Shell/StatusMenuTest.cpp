// The menu kept for a tray that shows it by itself follows the app's state:
// in place while only what its entries show changes, so that a menu open in
// a tray keeps its entries (and the ids a host knows them by) each second
// of a countdown; filled anew, with nothing left behind, when entries come
// or go.

#include "QuorvaneApp/Shell/StatusMenu.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

std::vector<std::string> shownTexts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions()) texts.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    return texts;
}

TEST(StatusMenuFollow, ChangesInPlaceWhatEntriesShowAndFillsAnewWhenEntriesComeOrGo) {
    std::optional<StatusMenuEntry> performed;
    const auto perform = [&](const StatusMenuEntry& entry) { performed = entry; };
    const SessionSnapshot timed{SessionKind::timed, 1799, 1800};
    AppConfig displayMaySleep;
    displayMaySleep.keepDisplayAwake = false;
    const AppConfig displayAwake;
    const auto idle = statusMenuEntries({}, displayMaySleep, "Sleep normal", {});
    const auto ticking = statusMenuEntries(timed, displayAwake, "Awake 29:59", {});
    const auto frozen = statusMenuEntries(timed, displayAwake, "Awake 29:58", {"Mail"});

    QMenu menu;
    followStatusMenu(menu, {}, idle, perform);
    const QList<QAction*> idleActions = menu.actions();
    ASSERT_EQ(idleActions.size(), 12);
    EXPECT_FALSE(idleActions.at(4)->isEnabled());
    EXPECT_FALSE(idleActions.at(5)->isChecked());

    followStatusMenu(menu, idle, ticking, perform);
    EXPECT_EQ(menu.actions(), idleActions) << "the same actions";
    EXPECT_EQ(idleActions.at(0)->text(), "Awake 29:59");
    EXPECT_TRUE(idleActions.at(4)->isEnabled()) << "Restore Sleep";
    EXPECT_TRUE(idleActions.at(5)->isChecked()) << "Keep Display Awake";
    idleActions.at(2)->menu()->actions().at(1)->trigger();
    ASSERT_TRUE(performed.has_value());
    EXPECT_EQ(performed->seconds, 3600) << "a preset still starts its own session";

    followStatusMenu(menu, ticking, frozen, perform);
    EXPECT_EQ(shownTexts(menu), (std::vector<std::string>{"Awake 29:58", "---", "Frozen apps (1)", "---", "Timer",
                                                          "Forever", "Restore Sleep", "Keep Display Awake", "Files",
                                                          "---", "Open Dashboard…", "Check for Updates…", "---",
                                                          "Quit Quorvane"}));
    menu.actions().at(2)->menu()->actions().at(0)->trigger();
    EXPECT_EQ(performed->representedName, "Mail");

    followStatusMenu(menu, frozen, ticking, perform);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownTexts(menu).size(), 12U);
    EXPECT_EQ(menu.findChildren<QMenu*>().size(), 2) << "only Timer and Files: no submenu left behind";
}

} // namespace
} // namespace qvn
