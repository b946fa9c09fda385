/*
 * Builds the widgets that the snapshot tool draws for the workload settings and the guide. The
 * settings frame has no parent, so it belongs to whoever called.
 */
#include "QuorvaneApp/Snap/WorkloadSettingsSnapViews.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadGuideView.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadSettingsHost.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadSettingsPanel.hpp"

#include <QVBoxLayout>

namespace qvn {

// The frame stands for the dashboard the panel's question would stand on.
QWidget* makeWorkloadSettingsSnap(AppState& state) {
    auto* frame = new QWidget;
    auto host = std::make_shared<WorkloadSettingsHost>(std::make_unique<AppWorkloadSettingsParts>(
        state.session(), state.backpack(), state.workload(), state.leases()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the panel to the layout makes the frame its Qt parent, so deleting the frame deletes
    // the panel too.
    layout->addWidget(new WorkloadSettingsPanel(state.session(), state.backpack().thermalLevel(), host, *frame), 0, Qt::AlignTop);
    return frame;
}

QWidget* makeWorkloadGuideSnap(AppState& state) { return new WorkloadGuideView(state.session(), {}); }

} // namespace qvn
