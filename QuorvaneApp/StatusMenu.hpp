#pragma once
// Turns the status menu's entries into a Qt menu. Texts marked for
// translation go through the "Quorvane" context of the translation tables.

#include "QuorvaneApp/State/StatusMenuModel.hpp"

#include <QMenu>

#include <functional>
#include <vector>

namespace qvn {

// `perform` receives the chosen entry (a preset carries its seconds).
void fillStatusMenu(QMenu& menu, const std::vector<StatusMenuEntry>& entries,
                    const std::function<void(const StatusMenuEntry&)>& perform);

} // namespace qvn
