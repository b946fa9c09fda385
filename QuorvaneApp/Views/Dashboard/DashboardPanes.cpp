#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Timer/TimerTab.hpp"

namespace qvn {
namespace {

QWidget* tabPane(AppState& state, DashboardTab tab, SheetPresenter& sheets) {
    switch (tab) {
    case DashboardTab::timer:
        return new TimerTab(state.session(), state.backpack(), &sheets);
    case DashboardTab::status:
    case DashboardTab::workload:
    case DashboardTab::focus:
    case DashboardTab::disk:
    case DashboardTab::blockers:
    case DashboardTab::settings:
        return nullptr;
    }
    return nullptr;
}

SheetContent sheetContent(AppState&, DashboardSheet sheet, const std::function<void()>&) {
    switch (sheet) {
    case DashboardSheet::setup:
    case DashboardSheet::tour:
    case DashboardSheet::feedback:
    case DashboardSheet::workloadGuide:
    case DashboardSheet::decisionLog:
    case DashboardSheet::backpackSettings:
        return {};
    }
    return {};
}

} // namespace

DashboardContent dashboardContent(AppState& state) {
    return {[&state](DashboardTab tab, SheetPresenter& sheets) { return tabPane(state, tab, sheets); },
            [&state](DashboardSheet sheet, std::function<void()> dismiss) { return sheetContent(state, sheet, dismiss); },
            [] { return static_cast<QWidget*>(nullptr); }};
}

} // namespace qvn
