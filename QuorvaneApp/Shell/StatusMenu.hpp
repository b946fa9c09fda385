#pragma once
// Turns the status menu's entries into a Qt menu. Keys go through the
// translation tables; every title shows its "&" as written.

#include "QuorvaneApp/State/StatusMenuModel.hpp"

#include <QMenu>

#include <functional>
#include <vector>

namespace qvn {

// `perform` receives the chosen entry (a preset carries its seconds).
void fillStatusMenu(QMenu& menu, const std::vector<StatusMenuEntry>& entries,
                    const std::function<void(const StatusMenuEntry&)>& perform);

// Brings `menu`, filled from `shown`, to `entries`. Where only what the
// entries show changed (a countdown's second, a check mark), its actions
// are changed in place, so that a menu open on the screen or in a tray keeps
// its items and its open submenu; otherwise it is filled anew.
void followStatusMenu(QMenu& menu, const std::vector<StatusMenuEntry>& shown,
                      const std::vector<StatusMenuEntry>& entries,
                      const std::function<void(const StatusMenuEntry&)>& perform);

} // namespace qvn
