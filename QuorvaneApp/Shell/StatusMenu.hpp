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

} // namespace qvn
