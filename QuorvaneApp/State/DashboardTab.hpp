#pragma once
// The dashboard's tabs in sidebar order; the raw value is the name shown.

#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <array>

namespace qvn {

enum class DashboardTab { status, timer, workload, focus, disk, blockers, settings };

template <>
struct EnumTexts<DashboardTab> {
    static constexpr std::array<EnumText<DashboardTab>, 7> cases{{
        {DashboardTab::status, "Status"},
        {DashboardTab::timer, "Timer"},
        {DashboardTab::workload, "Workload"},
        {DashboardTab::focus, "Focus"},
        {DashboardTab::disk, "Disk"},
        {DashboardTab::blockers, "Sleep blockers"},
        {DashboardTab::settings, "Settings"},
    }};
};

// The tab a new dashboard opens on: the one QVN_SMOKE_TAB names exactly
// (the retired "Memory & Heat" and "Core" tabs open Workload), else Status.
DashboardTab initialTab(const EnvironmentLookup& variables);

} // namespace qvn
