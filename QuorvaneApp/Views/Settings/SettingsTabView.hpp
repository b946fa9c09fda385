#pragma once
// The dashboard's Settings tab over SettingsTabModel: one scrolling column
// of cards (privileged helper, dashboard window, language and style, frost
// overlay, agent-native rules, Nuclear, about) and the two questions asked
// over it. Its controls show the stored values and follow the published
// configuration, helper state and shutdown readiness; a switch whose change
// is being asked about stays as it is until the answer. A language chosen
// here applies at the next launch: nothing on screen changes its language.

#include "QuorvaneApp/State/Settings/SettingsTabModel.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPointer>
#include <QScrollArea>

#include <optional>
#include <vector>

class QLabel;

namespace qvn {

class IconTileButton;
class StatusDot;
class SwitchToggle;

class SettingsTabView final : public QScrollArea {
public:
    // The parts outlive the tab.
    SettingsTabView(SessionControl& session, WorkloadControl& workload, AgentLeases& leases, Nuclear& nuclear,
                    DashboardActivity& dashboard, QWidget* parent = nullptr);

    const SettingsTabModel& model() const { return model_; }
    // The open question, or null.
    ConfirmDialog* agentQuestion() const { return agentQuestion_; }
    ConfirmDialog* nuclearAlert() const { return nuclearAlert_; }

private:
    QWidget* helperCard();
    QWidget* windowCard();
    QWidget* languageCard();
    QWidget* languageRow();
    QWidget* styleRow();
    QWidget* iconRow();
    QWidget* setupRow();
    QWidget* frostCard();
    QWidget* agentCard();
    QWidget* nuclearCard();
    QWidget* aboutCard();
    void askAgentOff();
    void askNuclear(NuclearMode mode);
    void showLive();

    SettingsTabModel model_;
    StatusDot* helperDot_ = nullptr;
    QLabel* helperTitle_ = nullptr;
    QLabel* helperError_ = nullptr;
    SwitchToggle* restoreWindow_ = nullptr;
    std::optional<LiquidSegmentedControl<AppLanguage>> language_;
    std::optional<LiquidSegmentedControl<UIWritingStyle>> style_;
    QLabel* styleCaption_ = nullptr;
    QLabel* iconCaption_ = nullptr;
    std::vector<IconTileButton*> tiles_;
    std::optional<LiquidSegmentedControl<FrostEffect>> frost_;
    QLabel* frostCaption_ = nullptr;
    SwitchToggle* agentRules_ = nullptr;
    StatusDot* nuclearDot_ = nullptr;
    QLabel* nuclearStatus_ = nullptr;
    QPointer<ConfirmDialog> agentQuestion_;
    QPointer<ConfirmDialog> nuclearAlert_;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
