#pragma once
// The Workload guide sheet, 560 × 660: a fixed header (the gauge tile, the
// title, the style picker and "Done", which Return presses), the guide text
// of the chosen style in a scroll area whose vertical bar always shows, and
// a fixed footer. It opens on the configured style, read once as the sheet
// is made to be shown; the picker swaps the text at once and writes nothing.

#include "QuorvaneApp/State/Workload/WorkloadGuideModel.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;

namespace qvn {

class SessionControl;

class WorkloadGuideView final : public QWidget {
public:
    static constexpr QSize kSize{560, 660};

    // Only the configuration's style is read, once; `dismiss` closes the sheet.
    WorkloadGuideView(const SessionControl& session, std::function<void()> dismiss, QWidget* parent = nullptr);

    UIWritingStyle mode() const { return model_.mode(); }
    SegmentedControl& stylePicker() const { return *picker_.widget(); }
    QAbstractButton& doneButton() const { return *done_; }
    QScrollArea& scrollArea() const { return *scroll_; }

private:
    QWidget* header();
    QWidget* footer();
    void showText();

    std::function<void()> dismiss_;
    WorkloadGuideModel model_;
    LiquidSegmentedControl<UIWritingStyle> picker_;
    QAbstractButton* done_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

} // namespace qvn
