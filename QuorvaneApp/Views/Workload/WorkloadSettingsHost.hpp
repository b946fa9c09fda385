#pragma once
// What the Workload settings keep with the dashboard rather than in their
// popup: the view state, the parts they drive, and the question asked
// before agent-native rules go off. A popup closes as soon as another
// window takes input, so the question stands on the dashboard window and
// outlasts the panel that raised it; its answer comes back here.

#include "QuorvaneApp/State/Workload/WorkloadSettingsAction.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"

#include <QPointer>

#include <memory>

class QWidget;

namespace qvn {


class WorkloadSettingsHost {
public:
    explicit WorkloadSettingsHost(std::unique_ptr<WorkloadSettingsParts> parts) : parts_(std::move(parts)) {}
    WorkloadSettingsHost(const WorkloadSettingsHost&) = delete;
    WorkloadSettingsHost& operator=(const WorkloadSettingsHost&) = delete;
    // An open question goes with it, unanswered.
    ~WorkloadSettingsHost();

    // Performs the action, then asks on `window` (the dashboard's) when it
    // raised the question and none is open.
    void perform(const WorkloadSettings::Action& action, QWidget& window);

    const WorkloadSettings::ViewState& view() const { return view_; }
    // The open question, or null.
    ConfirmDialog* question() const { return question_; }

private:
    void ask(QWidget& window);

    std::unique_ptr<WorkloadSettingsParts> parts_;
    WorkloadSettings::ViewState view_;
    QPointer<ConfirmDialog> question_;
};

} // namespace qvn
