#pragma once
// What fills the dashboard: the pane of each tab, the content of each
// sheet and the Workload settings popover. A tab's pane is made anew each
// time its tab is shown and destroyed when another is shown, so the state a
// tab keeps only while on screen starts fresh. A tab, sheet or popover
// without content yet gets none: the pane stays empty under its header,
// the sheet presents nothing. Each tab registers its view here.

#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QuorvaneApp/Views/Dashboard/SheetPresenter.hpp"

#include <functional>

class QWidget;

namespace qvn {

class AppState;

struct DashboardContent {
    // Null: nothing yet. `sheets` presents the sheets a pane opens.
    std::function<QWidget*(DashboardTab tab, SheetPresenter& sheets)> pane;
    SheetFactory sheet;
    // `dashboard` is where the panel's questions stand.
    std::function<QWidget*(QWidget& dashboard)> workloadSettings;
};

DashboardContent dashboardContent(AppState& state);

} // namespace qvn
