#pragma once
// The Workload settings panel and the Workload guide for the snapshot tool.
// The panel reads "config" and "thermalLevel", the guide "config.uiStyle";
// neither has view keys of its own.

class QWidget;

namespace qvn {

class AppState;

QWidget* makeWorkloadSettingsSnap(AppState& state);
QWidget* makeWorkloadGuideSnap(AppState& state);

} // namespace qvn
