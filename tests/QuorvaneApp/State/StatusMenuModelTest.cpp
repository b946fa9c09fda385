/*
 * Checks the status menu as plain data, without showing a menu: the order of entries, their
 * actions, shortcuts and states, and the timer presets. Each test builds the entries from a
 * session, a configuration and a status text, then looks entries up by title. Since titles serve
 * as keys here, renaming an entry breaks the lookups as well as the layout check.
 */
#include "QuorvaneApp/State/StatusMenuModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

using Kind = StatusMenuEntry::Kind;

// Searches the top level only and returns the first match. The result refers into the given
// vector, so callers must keep that vector in a variable; a temporary would leave the reference
// dangling. A missing title throws, which fails the test at once.
const StatusMenuEntry& entryTitled(const std::vector<StatusMenuEntry>& entries, const std::string& title) {
    for (const StatusMenuEntry& entry : entries) {
        if (entry.title.text == title) return entry;
    }
    throw std::runtime_error("no entry " + title);
}

TEST(StatusMenuModel, EntriesInOrderWithTheirActions) {
    const auto entries = statusMenuEntries({}, AppConfig{}, "Sleep normal", {});
    // The menu is flattened into one string in which each entry ends with a bar, a submenu has ">"
    // before it and a separator reads "---". One comparison then covers order, titles and kinds.
    std::string layout;
    for (const StatusMenuEntry& entry : entries) {
        layout += entry.kind == Kind::separator ? std::string("---") : entry.title.text;
        layout += entry.kind == Kind::submenu ? ">|" : "|";
    }
    EXPECT_EQ(layout,
              "Sleep normal|---|Timer>|Forever|Restore Sleep|Keep Display Awake|Files>|---|Open Dashboard…|"
              "Check for Updates…|---|Quit Quorvane|");
    // The first entry only displays the status text, so it can be neither chosen nor acted on.
    EXPECT_FALSE(entries.front().enabled);
    EXPECT_EQ(entries.front().action, StatusMenuAction::none);
    EXPECT_EQ(entryTitled(entries, "Forever").action, StatusMenuAction::startForever);
    EXPECT_EQ(entryTitled(entries, "Open Dashboard…").action, StatusMenuAction::showDashboard);

    const StatusMenuEntry& files = entryTitled(entries, "Files");
    // The two entries are read by index below, so a different count must stop the test here.
    ASSERT_EQ(files.submenu.size(), 2u);
    EXPECT_EQ(files.submenu[0].title, verbatim("Copy Paths from Clipboard"));
    EXPECT_EQ(files.submenu[0].action, StatusMenuAction::copyClipboardPaths);
    EXPECT_EQ(files.submenu[1].title, verbatim("Pick Files and Copy Paths…"));
    EXPECT_EQ(files.submenu[1].action, StatusMenuAction::pickFilesAndCopy);

    // Only Check for Updates and Quit go through the tables, submenus
    // included, and only Quit has a shortcut.
    std::vector<StatusMenuEntry> all = entries;
    // The loop runs over the original entries while the copy grows, because inserting into the
    // vector being iterated would invalidate its iterators.
    for (const StatusMenuEntry& entry : entries) all.insert(all.end(), entry.submenu.begin(), entry.submenu.end());
    for (const StatusMenuEntry& entry : all) {
        const bool translated = entry.title.text == "Check for Updates…" || entry.title.text == "Quit Quorvane";
        // The comparison works both ways: these two must be keys, and every other title must not
        // be one.
        EXPECT_EQ(entry.title.kind == UIText::Kind::key, translated) << entry.title.text;
        EXPECT_EQ(entry.shortcut, entry.title.text == "Quit Quorvane" ? "Q" : "") << entry.title.text;
    }
}

TEST(StatusMenuModel, TimerPresetsSendTheirSeconds) {
    const auto entries = statusMenuEntries({}, AppConfig{}, "", {});
    const StatusMenuEntry& timer = entryTitled(entries, "Timer");
    // Titles and seconds are collected in menu order, so the comparison also catches swapped or
    // missing presets.
    std::vector<std::pair<std::string, std::int64_t>> sent;
    for (const StatusMenuEntry& entry : timer.submenu) {
        EXPECT_EQ(entry.action, StatusMenuAction::startPreset);
        sent.emplace_back(entry.title.text, entry.seconds);
    }
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::int64_t>>{
                        {"30 minutes", 1800}, {"1 hour", 3600}, {"2 hours", 7200}, {"4 hours", 14400}}));
    // The popover offers the same four durations in the same order under shorter labels.
    EXPECT_EQ(popoverPresets(), (std::vector<SessionPreset>{{"30m", 1800}, {"1h", 3600}, {"2h", 7200}, {"4h", 14400}}));
}

TEST(StatusMenuModel, RestoreSleepOnlyDuringASessionAndTheDisplayCheckMark) {
    struct Case {
        SessionKind kind;
        bool keepDisplayAwake;
    };
    // The remaining time is 0 in all three cases, so it is the kind of session that must enable
    // the entry, not the time left. The display flag is varied independently of it: idle with the
    // flag on still shows the check mark.
    for (const Case c : {Case{SessionKind::idle, true}, Case{SessionKind::timed, false}, Case{SessionKind::forever, true}}) {
        AppConfig config;
        config.keepDisplayAwake = c.keepDisplayAwake;
        const auto entries = statusMenuEntries({c.kind, 0, 0}, config, "", {});
        EXPECT_EQ(entryTitled(entries, "Restore Sleep").enabled, c.kind != SessionKind::idle);
        const StatusMenuEntry& display = entryTitled(entries, "Keep Display Awake");
        EXPECT_TRUE(display.checkable);
        EXPECT_EQ(display.checked, c.keepDisplayAwake);
    }
}

} // namespace
} // namespace qvn
