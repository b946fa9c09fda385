/*
 * Describes the menu as plain data: each entry carries an action and, where needed, the seconds or
 * app name that action works on. statusMenuEntries assembles the whole menu from the small
 * builders above it, and unfreezeEntries also stands alone for use outside this menu. sameShape
 * then compares two such lists to tell whether a menu already built can be updated in place or
 * must be built again.
 */
#include "QuorvaneApp/State/StatusMenuModel.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace qvn {
namespace {

// Leaves the other fields at their defaults, an enabled item that is not checkable; callers change
// what differs before adding the entry.
StatusMenuEntry item(UIText title, StatusMenuAction action) {
    StatusMenuEntry entry;
    entry.title = std::move(title);
    entry.action = action;
    return entry;
}

StatusMenuEntry separator() {
    StatusMenuEntry entry;
    entry.kind = StatusMenuEntry::Kind::separator;
    return entry;
}

StatusMenuEntry timerSubmenu() {
    StatusMenuEntry timer;
    timer.kind = StatusMenuEntry::Kind::submenu;
    timer.title = verbatim("Timer");
    for (const SessionPreset& preset : statusMenuPresets()) {
        StatusMenuEntry start = item(verbatim(preset.label), StatusMenuAction::startPreset);
        // startPreset takes its duration from this field, not from the label, so the two must
        // agree in the preset table.
        start.seconds = preset.seconds;
        timer.submenu.push_back(std::move(start));
    }
    return timer;
}

StatusMenuEntry filesSubmenu() {
    StatusMenuEntry files;
    files.kind = StatusMenuEntry::Kind::submenu;
    files.title = verbatim("Files");
    files.submenu.push_back(item(verbatim("Copy Paths from Clipboard"), StatusMenuAction::copyClipboardPaths));
    files.submenu.push_back(item(verbatim("Pick Files and Copy Paths…"), StatusMenuAction::pickFilesAndCopy));
    return files;
}

StatusMenuEntry frozenAppsSubmenu(const std::vector<std::string>& frozenNames) {
    StatusMenuEntry frozen;
    frozen.kind = StatusMenuEntry::Kind::submenu;
    frozen.title = verbatim("Frozen apps (" + std::to_string(frozenNames.size()) + ")");
    frozen.submenu = unfreezeEntries(frozenNames);
    return frozen;
}

} // namespace

const std::vector<SessionPreset>& popoverPresets() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const std::vector<SessionPreset> presets{{"30m", 1800}, {"1h", 3600}, {"2h", 7200}, {"4h", 14400}};
    return presets;
}

const std::vector<SessionPreset>& statusMenuPresets() {
    // The same four durations as popoverPresets under longer labels. The tables are independent: a
    // duration changed in one has to be changed in the other to keep the menu and the popover
    // alike.
    static const std::vector<SessionPreset> presets{
        {"30 minutes", 1800}, {"1 hour", 3600}, {"2 hours", 7200}, {"4 hours", 14400}};
    return presets;
}

std::vector<StatusMenuEntry> unfreezeEntries(const std::vector<std::string>& frozenNames) {
    std::vector<StatusMenuEntry> entries;
    for (const std::string& name : frozenNames) {
        StatusMenuEntry unfreeze = item(verbatim("Unfreeze " + name), StatusMenuAction::unfreezeFromDock);
        // The bare name travels beside the title, so the action need not cut it out of "Unfreeze
        // <name>".
        unfreeze.representedName = name;
        entries.push_back(std::move(unfreeze));
    }
    // Added even for an empty list, which would yield a separator and "Unfreeze All" alone;
    // statusMenuEntries avoids that by checking for names first.
    entries.push_back(separator());
    entries.push_back(item(verbatim("Unfreeze All"), StatusMenuAction::unfreezeAllFromDock));
    return entries;
}

std::vector<StatusMenuEntry> statusMenuEntries(const SessionSnapshot& snapshot, const AppConfig& config,
                                               std::string_view statusTitle,
                                               const std::vector<std::string>& frozenNames) {
    std::vector<StatusMenuEntry> entries;
    StatusMenuEntry status = item(verbatim(std::string(statusTitle)), StatusMenuAction::none);
    // The first entry is a caption: disabled, and with no action to run.
    status.enabled = false;
    entries.push_back(std::move(status));
    entries.push_back(separator());
    // The submenu brings its own separator, so leaving it out does not put two separators in a
    // row. Its coming or going changes the number of entries, and sameShape then reports a
    // different menu.
    if (!frozenNames.empty()) {
        entries.push_back(frozenAppsSubmenu(frozenNames));
        entries.push_back(separator());
    }
    entries.push_back(timerSubmenu());
    entries.push_back(item(verbatim("Forever"), StatusMenuAction::startForever));
    StatusMenuEntry restore = item(verbatim("Restore Sleep"), StatusMenuAction::restoreSleep);
    // A session starting or ending changes just this flag here, which sameShape ignores.
    restore.enabled = snapshot.isActive();
    entries.push_back(std::move(restore));
    StatusMenuEntry display = item(verbatim("Keep Display Awake"), StatusMenuAction::toggleDisplay);
    display.checkable = true;
    display.checked = config.keepDisplayAwake;
    entries.push_back(std::move(display));
    entries.push_back(filesSubmenu());
    entries.push_back(separator());
    entries.push_back(item(verbatim("Open Dashboard…"), StatusMenuAction::showDashboard));
    entries.push_back(item(uiKey("Check for Updates…"), StatusMenuAction::checkForUpdates));
    entries.push_back(separator());
    StatusMenuEntry quit = item(uiKey("Quit Quorvane"), StatusMenuAction::quit);
    quit.shortcut = "Q";
    entries.push_back(std::move(quit));
    return entries;
}

bool sameShape(const std::vector<StatusMenuEntry>& one, const std::vector<StatusMenuEntry>& other) {
    // Lists of different length are unequal. Titles, enabled and checked are left out on purpose,
    // while representedName counts: freezing "B" instead of "A" keeps the entry count but changes
    // what the entry resumes, so the result is false. Submenus are compared the same way, and the
    // recursion ends at entries whose submenus are empty.
    return std::ranges::equal(one, other, [](const StatusMenuEntry& a, const StatusMenuEntry& b) {
        return a.kind == b.kind && a.action == b.action && a.seconds == b.seconds && a.checkable == b.checkable &&
               a.shortcut == b.shortcut && a.representedName == b.representedName && sameShape(a.submenu, b.submenu);
    });
}

} // namespace qvn
