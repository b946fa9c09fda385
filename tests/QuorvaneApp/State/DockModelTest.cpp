// The Dock's badge and menu and the status menu's frozen-apps entry, from
// the same list of frozen names.

#include "QuorvaneApp/State/DockModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

using Kind = StatusMenuEntry::Kind;

// Titles joined by "|": "---" for a separator, ">" after a submenu's title,
// "(off)" after a disabled entry, "@name" for the name an entry stands for.
std::string layout(const std::vector<StatusMenuEntry>& entries) {
    // A separator's title is ignored, and the marks come in a fixed order, so a disabled header
    // reads "Frozen apps(off)|". Submenu entries are not descended into; they need a call of their
    // own.
    std::string text;
    for (const StatusMenuEntry& entry : entries) {
        text += entry.kind == Kind::separator ? std::string("---") : entry.title.text;
        if (entry.kind == Kind::submenu) text += ">";
        if (!entry.enabled) text += "(off)";
        if (entry.representedName) text += "@" + *entry.representedName;
        text += "|";
    }
    return text;
}

TEST(DockModel, BadgeAndMenuFollowTheFrozenNames) {
    struct Case {
        std::vector<std::string> frozen;
        std::optional<std::string> badge;
        std::string dockMenu;
    };
    // No frozen apps means no badge at all, not "0", and an empty menu. The ampersand must come
    // through unchanged in both the title and the represented name.
    const Case cases[] = {
        {{}, std::nullopt, ""},
        {{"Mail", "Notes"}, "2", "Frozen apps(off)|Unfreeze Mail@Mail|Unfreeze Notes@Notes|---|Unfreeze All|"},
        {{"Tom & Jerry"}, "1", "Frozen apps(off)|Unfreeze Tom & Jerry@Tom & Jerry|---|Unfreeze All|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frozen.size());
        EXPECT_EQ(dockBadgeText(c.frozen.size()), c.badge);
        const auto menu = dockMenuEntries(c.frozen);
        EXPECT_EQ(layout(menu), c.dockMenu);
        // Only the per-app entries carry a represented name, and that name goes with the
        // single-app action. The header, the separator and "Unfreeze All" have none, so they skip
        // the inner check.
        for (const StatusMenuEntry& entry : menu) {
            EXPECT_EQ(entry.title.kind, UIText::Kind::verbatim) << entry.title.text;
            if (entry.representedName) {
                EXPECT_EQ(entry.action, StatusMenuAction::unfreezeFromDock);
            }
        }
        // back() on an empty vector is undefined, and the first case has an empty menu.
        if (!menu.empty()) {
            EXPECT_EQ(menu.back().action, StatusMenuAction::unfreezeAllFromDock);
        }
    }
    EXPECT_EQ(dockBadgeText(12), "12");
}

TEST(DockModel, TheStatusMenuListsTheFrozenAppsAfterTheStatusLine) {
    const auto entries = statusMenuEntries({}, AppConfig{}, "Sleep normal", {"Mail", "Notes"});
    // Stops the test here if the menu is shorter, because the iterators below reach five entries
    // in.
    ASSERT_GE(entries.size(), 5U);
    EXPECT_EQ(layout({entries.begin(), entries.begin() + 5}),
              "Sleep normal(off)|---|Frozen apps (2)>|---|Timer>|");
    // Unlike the Dock menu, the submenu has no disabled "Frozen apps" header; the parent entry's
    // title already says it, with the count.
    EXPECT_EQ(layout(entries[2].submenu), "Unfreeze Mail@Mail|Unfreeze Notes@Notes|---|Unfreeze All|");
    // layout() does not print actions, so the entries are also compared directly with what
    // unfreezeEntries gives for the same names.
    EXPECT_EQ(entries[2].submenu, unfreezeEntries({"Mail", "Notes"}));
}

} // namespace
} // namespace qvn
