#pragma once
// The Workload settings panel, shown in the dashboard's popover: the thermal
// guard, the frost overlay's look, where its ice shows and how it goes, and
// agent-native rules, 360 wide on a glass panel. It shows the published
// configuration and thermal level and hands every change to the host, which
// lives with the dashboard; the agent switch stays on while the host asks.
// The popover it fills takes its height and the shape of its card.

#include "QuorvaneApp/State/Workload/WorkloadSettingsAction.hpp"
#include "QuorvaneApp/State/Workload/WorkloadSettingsModel.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QResizeEvent;

namespace qvn {

class GlassPanelFrame;
class SessionControl;
class SwitchToggle;
class WorkloadSettingsHost;

class WorkloadSettingsPanel final : public QWidget {
public:
    static constexpr int kWidth = 360;
    static constexpr int kPadding = 18;
    static constexpr double kCornerRadius = 18;

    // `session`, `thermalLevel` and `dashboard` outlive the panel; the
    // question stands on `dashboard`'s window.
    WorkloadSettingsPanel(const SessionControl& session, const Published<ThermalLevel>& thermalLevel,
                          std::shared_ptr<WorkloadSettingsHost> host, QWidget& dashboard, QWidget* parent = nullptr);

    SwitchToggle& thermalGuardSwitch() const { return *guard_; }
    SwitchToggle& agentRulesSwitch() const { return *agentRules_; }
    SegmentedControl& effectControl() const { return *effect_.widget(); }
    SegmentedControl& visibilityControl() const { return *visibility_.widget(); }
    SegmentedControl& animationControl() const { return *animation_.widget(); }
    // Where the ice shows, how it goes and the minimise note.
    QWidget& frostExtras() const { return *extras_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* header();
    QWidget* frostSection();
    QWidget* frostExtrasSection();
    void act(const WorkloadSettings::Action& action);
    void bind();
    void fitHeight();
    // The popover, when the panel fills one.
    QWidget* popover() const;

    const SessionControl& session_;
    const Published<ThermalLevel>& thermalLevel_;
    std::shared_ptr<WorkloadSettingsHost> host_;
    QWidget& dashboard_;
    LiquidSegmentedControl<FrostEffect> effect_;
    LiquidSegmentedControl<FrostVisibility> visibility_;
    LiquidSegmentedControl<FrostAnimation> animation_;
    QWidget* content_ = nullptr;
    GlassPanelFrame* frame_ = nullptr;
    QLabel* thermal_ = nullptr;
    SwitchToggle* guard_ = nullptr;
    SwitchToggle* agentRules_ = nullptr;
    QLabel* effectCaption_ = nullptr;
    QLabel* visibilityCaption_ = nullptr;
    QLabel* animationCaption_ = nullptr;
    QWidget* extras_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
