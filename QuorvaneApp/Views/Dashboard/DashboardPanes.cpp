/*
 * Turns a tab or a sheet into the view that fills it and bundles these factories into the
 * DashboardContent that DashboardView uses. Panes and sheet views are built on every call, while
 * the host behind the Workload settings is built once and shared by each panel opened later. All
 * the factories hold the AppState by reference, so it must outlive the content and its copies.
 */
#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Feedback/FeedbackDiagnostics.hpp"
#include "QuorvaneApp/State/Status/DecisionRows.hpp"
#include "QuorvaneApp/Views/Backpack/BackpackSettingsView.hpp"
#include "QuorvaneApp/Views/Blockers/SleepBlockersTab.hpp"
#include "QuorvaneApp/Views/Disk/DiskTabView.hpp"
#include "QuorvaneApp/Views/Feedback/FeedbackView.hpp"
#include "QuorvaneApp/Views/Focus/FocusTabView.hpp"
#include "QuorvaneApp/Views/Settings/SettingsTabView.hpp"
#include "QuorvaneApp/Views/Settings/SetupView.hpp"
#include "QuorvaneApp/Views/Settings/WhatsNewView.hpp"
#include "QuorvaneApp/Views/Status/DecisionLogView.hpp"
#include "QuorvaneApp/Views/Status/StatusTab.hpp"
#include "QuorvaneApp/Views/Timer/TimerTab.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadGuideView.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadSettingsHost.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadSettingsPanel.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadTabView.hpp"

#include <QPointer>

namespace qvn {
namespace {

// The new pane is the caller's to place and delete: DashboardView puts it in its pane slot and
// lets it go when the next tab is shown. Only the Timer and Status panes are handed the presenter.
QWidget* tabPane(AppState& state, DashboardTab tab, SheetPresenter& sheets) {
    switch (tab) {
    case DashboardTab::timer:
        return new TimerTab(state.session(), state.backpack(), &sheets);
    case DashboardTab::focus:
        return new FocusTabView(state.focusControl(), state.workload());
    case DashboardTab::blockers:
        return new SleepBlockersTab(state.blockers());
    case DashboardTab::disk:
        return new DiskTabView(state.blockers(), state.workload(), state.context().workspaceOpener());
    case DashboardTab::workload:
        return new WorkloadTabView(state.session(), state.workload(), state.leases());
    case DashboardTab::settings:
        return new SettingsTabView(state.session(), state.workload(), state.leases(), state.nuclear(),
                                   state.dashboard());
    case DashboardTab::status:
        return new StatusTab({state.session(), state.leases(), state.backpack(), state.workload(), state.dashboard()},
                             &sheets);
    }
    // Reached only by a value outside the cases above; DashboardView answers null with an empty
    // stretch under the header.
    return nullptr;
}

SheetContent sheetContent(AppState& state, DashboardSheet sheet, const std::function<void()>& dismiss) {
    switch (sheet) {
    case DashboardSheet::setup:
        return {new SetupView(state.session(), state.dashboard(), dismiss), true};
    case DashboardSheet::tour: {
        // The closing callback can outlive the view. QPointer turns null once the view is
        // destroyed, and the callback then does nothing.
        const QPointer<WhatsNewView> view = new WhatsNewView(state.session(), state.dashboard(), dismiss);
        return {view, false, nullptr, [view] {
                    if (view) view->closed();
                }};
    }
    case DashboardSheet::feedback: {
        // The diagnostics are wrapped in a function, so they are gathered when the view calls it
        // and not when the sheet is built.
        auto* view = new FeedbackView(state.context(), state.feedback,
                                      [&state] { return feedbackDiagnostics(appDiagnostics(state), MachineFacts()); },
                                      dismiss);
        return {view, false, &view->caret()};
    }
    case DashboardSheet::decisionLog:
        // Read afresh each time the sheet opens.
        return {new DecisionLogView(newestDecisions(state.leases().decisionLog()), dismiss)};
    case DashboardSheet::workloadGuide:
        return {new WorkloadGuideView(state.session(), dismiss)};
    case DashboardSheet::backpackSettings:
        return {new BackpackSettingsView(state.session(), state.workload(), state.backpack(), dismiss)};
    }
    return {};
}

// The host lives as long as the dashboard's content, beyond any one popup.
std::function<QWidget*(QWidget&)> workloadSettings(AppState& state) {
    // A shared pointer, because the returned std::function must be copyable; the closure and its
    // copies all refer to this one host, so what it holds carries over from one panel to the next.
    auto host = std::make_shared<WorkloadSettingsHost>(std::make_unique<AppWorkloadSettingsParts>(
        state.session(), state.backpack(), state.workload(), state.leases()));
    return [&state, host](QWidget& dashboard) -> QWidget* {
        return new WorkloadSettingsPanel(state.session(), state.backpack().thermalLevel(), host, dashboard);
    };
}

} // namespace

DashboardContent dashboardContent(AppState& state) {
    // The pane and sheet factories do nothing until called, but workloadSettings runs here, so
    // each call of dashboardContent makes a host of its own.
    return {[&state](DashboardTab tab, SheetPresenter& sheets) { return tabPane(state, tab, sheets); },
            [&state](DashboardSheet sheet, std::function<void()> dismiss) { return sheetContent(state, sheet, dismiss); },
            workloadSettings(state)};
}

} // namespace qvn
