/*
 * Maps each tab to its sidebar symbol through a switch without a default, so a compiler that
 * checks enum switches can point out a tab left without a case.
 */
#include "QuorvaneApp/State/DashboardTabSymbol.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"

namespace qvn {

std::string_view sidebarSymbol(DashboardTab tab) {
    switch (tab) {
    case DashboardTab::status: return symbolName("heart.text.square");
    case DashboardTab::timer: return symbolName("timer");
    case DashboardTab::workload: return symbolName("gauge.medium");
    case DashboardTab::focus: return symbolName("shield.lefthalf.filled");
    case DashboardTab::disk: return symbolName("internaldrive");
    case DashboardTab::blockers: return symbolName("moon.zzz");
    case DashboardTab::settings: return symbolName("gearshape");
    }
    // Only a value outside the enumerators gets here.
    return symbolName("questionmark.circle");
}

} // namespace qvn
