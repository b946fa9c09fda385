#pragma once
// The status menu as the shell builds it anew on every right click, and
// keeps up to date for a tray that shows it by itself: its entries in
// order, their enabling and check mark, and the session presets the menu
// and the popover offer. The Dock menu lists the same unfreeze
// entries. Only "Check for Updates…" and "Quit Quorvane" are looked up in
// the interface language; every other title, the Files submenu included,
// is fixed English.

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

struct SessionPreset {
    std::string label;
    std::int64_t seconds = 0;

    bool operator==(const SessionPreset&) const = default;
};

// "30m" … "4h", as the popover offers them.
const std::vector<SessionPreset>& popoverPresets();
// "30 minutes" … "4 hours", the Timer submenu.
const std::vector<SessionPreset>& statusMenuPresets();

enum class StatusMenuAction {
    none,
    startPreset,  // with the entry's seconds
    startForever,
    restoreSleep,
    toggleDisplay,
    copyClipboardPaths,
    pickFilesAndCopy,
    showDashboard,
    checkForUpdates,
    quit,
    unfreezeFromDock,  // the app of the entry's representedName
    unfreezeAllFromDock,
};

struct StatusMenuEntry {
    enum class Kind { item, separator, submenu };

    Kind kind = Kind::item;
    // "Check for Updates…", "Quit Quorvane" and the Files submenu's titles
    // are keys; the other titles are fixed English texts or data.
    UIText title;
    StatusMenuAction action = StatusMenuAction::none;
    std::int64_t seconds = 0;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    // The only shortcut of the menu: Quit's "Q".
    std::string shortcut;
    std::vector<StatusMenuEntry> submenu;
    // What the entry stands for, as a menu item's represented object: the
    // app an unfreeze entry resumes. An unfreeze without one does nothing.
    std::optional<std::string> representedName;

    bool operator==(const StatusMenuEntry&) const = default;
};

// `statusTitle` is AppState::statusTitle(); `frozenNames` the workload's,
// in its order.
std::vector<StatusMenuEntry> statusMenuEntries(const SessionSnapshot& snapshot, const AppConfig& config,
                                               std::string_view statusTitle,
                                               const std::vector<std::string>& frozenNames);

// "Unfreeze <name>" per name in order, a separator and "Unfreeze All"; the
// names are shown as written.
std::vector<StatusMenuEntry> unfreezeEntries(const std::vector<std::string>& frozenNames);

// Whether two menus differ at most in what their entries show (titles,
// enabling, check marks), so that a menu built from one can be brought to
// the other in place: each entry still does what it did.
bool sameShape(const std::vector<StatusMenuEntry>& one, const std::vector<StatusMenuEntry>& other);

} // namespace qvn
