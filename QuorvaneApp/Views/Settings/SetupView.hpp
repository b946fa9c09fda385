#pragma once
// The first-run setup sheet, 720 × 620, over SetupModel: language and
// style, the privileged helper, the four things the app does. Steps change
// at once. The helper card and the style description follow the published
// state while shown. The sheet has no close button; its presenter keeps it
// open on Escape and the close request, so only "Skip" and the last step
// end it.

#include "QuorvaneApp/State/Settings/SetupModel.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace qvn {

class DashboardActivity;
class KitButton;
class StatusDot;
class StepSheet;

class SetupView final : public QWidget {
public:
    SetupView(SessionControl& session, DashboardActivity& dashboard, std::function<void()> dismiss,
              QWidget* parent = nullptr);

    const SetupModel& model() const { return model_; }
    StepSheet& sheet() const { return *sheet_; }

private:
    void showStep();
    QWidget* welcomeStep();
    QWidget* helperStep();
    QWidget* tourStep();
    QWidget* optionRow(const UIText& title, const UIText& caption, QWidget* control, QWidget* parent);
    void updateLive();

    SetupModel model_;
    StepSheet* sheet_;
    QScrollArea* scroll_;
    // The live parts of the step shown; empty on the others.
    std::optional<LiquidSegmentedControl<AppLanguage>> language_;
    std::optional<LiquidSegmentedControl<UIWritingStyle>> style_;
    QLabel* styleDescription_ = nullptr;
    StatusDot* helperDot_ = nullptr;
    QLabel* helperStatus_ = nullptr;
    QLabel* helperError_ = nullptr;
    KitButton* installButton_ = nullptr;
    Subscription configWatch_;
    Subscription helperWatch_;
    Subscription errorWatch_;
};

} // namespace qvn
