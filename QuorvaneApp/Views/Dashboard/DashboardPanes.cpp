#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Focus/FocusTabView.hpp"
#include "QuorvaneApp/Views/Settings/SetupView.hpp"
#include "QuorvaneApp/Views/Settings/WhatsNewView.hpp"
#include "QuorvaneApp/Views/Timer/TimerTab.hpp"

namespace qvn {
namespace {

QWidget* tabPane(AppState& state, DashboardTab tab, SheetPresenter& sheets) {
    switch (tab) {
    case DashboardTab::timer:
        return new TimerTab(state.session(), state.backpack(), &sheets);
    case DashboardTab::focus:
        return new FocusTabView(state.focusControl(), state.workload());
    case DashboardTab::status:
    case DashboardTab::workload:
    case DashboardTab::disk:
    case DashboardTab::blockers:
    case DashboardTab::settings:
        return nullptr;
    }
    return nullptr;
}

SheetContent sheetContent(AppState& state, DashboardSheet sheet, const std::function<void()>& dismiss) {
    switch (sheet) {
    case DashboardSheet::setup:
        return {new SetupView(state.session(), state.dashboard().setupVisible(), dismiss), true};
    case DashboardSheet::tour:
        return {new WhatsNewView(state.session(), state.dashboard().tourVisible(), dismiss)};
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
