/*
 * Runs settings actions on the host's parts and view state, and opens the agent-rules question on
 * the caller's window when an action leaves its flag set. Either answer comes back as one more
 * action on the same state.
 */
#include "QuorvaneApp/Views/Workload/WorkloadSettingsHost.hpp"

#include "QuorvaneApp/State/Workload/WorkloadSettingsModel.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"

namespace qvn {

// The dialog's callbacks capture this host, so it must not outlive it; with no question open this
// deletes null, which does nothing.
WorkloadSettingsHost::~WorkloadSettingsHost() { delete question_.data(); }

void WorkloadSettingsHost::perform(const WorkloadSettings::Action& action, QWidget& window) {
    WorkloadSettings::perform(action, *parts_, view_);
    if (view_.confirmAgentOff && !question_) ask(window);
}

void WorkloadSettingsHost::ask(QWidget& window) {
    const AgentOffQuestionTexts& texts = agentOffQuestionTexts();
    question_ = ConfirmDialog::open(window, uiString(texts.title), uiString(texts.message), uiString(texts.destructive),
                                    [this] { WorkloadSettings::perform(WorkloadSettings::Act::TurnAgentRulesOff{}, *parts_, view_); });
    // The destructive button accepts before it acts; every other way out
    // rejects, and counts as "Cancel".
    QObject::connect(question_, &QDialog::rejected, question_, [this] {
        WorkloadSettings::perform(WorkloadSettings::Act::KeepAgentRules{}, *parts_, view_);
    });
}

} // namespace qvn
