/*
 * Picks the opening tab, matching the two retired names before the parse, which would otherwise
 * drop them to Status.
 */
#include "QuorvaneApp/State/DashboardTab.hpp"

namespace qvn {

DashboardTab initialTab(const EnvironmentLookup& variables) {
    const std::optional<std::string> name = variables("QVN_SMOKE_TAB");
    if (!name) return DashboardTab::status;
    if (*name == "Memory & Heat" || *name == "Core") return DashboardTab::workload;
    return parseEnum<DashboardTab>(*name).value_or(DashboardTab::status);
}

} // namespace qvn
