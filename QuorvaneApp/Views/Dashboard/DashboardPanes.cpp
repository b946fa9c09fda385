#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Feedback/FeedbackDiagnostics.hpp"
#include "QuorvaneApp/Views/Disk/DiskTabView.hpp"
#include "QuorvaneApp/Views/Feedback/FeedbackView.hpp"
#include "QuorvaneApp/Views/Settings/SetupView.hpp"
#include "QuorvaneApp/Views/Settings/WhatsNewView.hpp"
#include "QuorvaneApp/Views/Timer/TimerTab.hpp"

namespace qvn {
namespace {

QWidget* tabPane(AppState& state, DashboardTab tab, SheetPresenter& sheets) {
    switch (tab) {
    case DashboardTab::timer:
        return new TimerTab(state.session(), state.backpack(), &sheets);
    case DashboardTab::disk:
        return new DiskTabView(state.blockers(), state.workload(), state.context().workspaceOpener());
    case DashboardTab::status:
    case DashboardTab::workload:
    case DashboardTab::focus:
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
        return {new FeedbackView(state.context(), state.feedback,
                                 [&state] { return feedbackDiagnostics(appDiagnostics(state), MachineFacts()); },
                                 dismiss)};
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
