#pragma once
// The feedback sheet, 460 × 540 and always dark, over one FeedbackForm: a
// header with the close button, the form (category, message, e-mail,
// diagnostics) or, once sent, the success pane, and a footer with the
// failure banner and the primary button, which Return presses. The banner
// takes its height from the form, which then scrolls to keep the message's
// counter in view rather than leave it under the footer. Tab moves on
// from the message, so the keyboard reaches Send. Sending
// hands the entry to the store and shows the answer; closing the sheet
// while it is sent leaves the submission running and its answer unseen.

#include "QuorvaneApp/State/Feedback/FeedbackForm.hpp"
#include "QVNCore/Services/FeedbackStore.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedLayout;

namespace qvn {

class AppContext;
class BannerView;
class KitButton;
class SegmentedControl;
class SendSpinner;
class SwitchToggle;
template <typename T>
class LiquidSegmentedControl;

class FeedbackView final : public QWidget {
public:
    // `context` outlives the sheet; `dismiss` closes it (nothing when empty).
    FeedbackView(AppContext& context, FeedbackStore store, DiagnosticsReader diagnostics,
                 std::function<void()> dismiss, QWidget* parent = nullptr);
    ~FeedbackView() override;

    const FeedbackForm& form() const { return form_; }
    // The message field: typing goes there when the sheet opens.
    QWidget& caret() const;
    // Takes over a form filled elsewhere (a snapshot's), its texts too.
    void setForm(FeedbackForm form);
    // Send or Retry: nothing unless the form can send.
    void send();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    QWidget* header();
    QWidget* formPane();
    QWidget* messageSection();
    QWidget* emailSection();
    QWidget* diagnosticsSection();
    QWidget* footer();
    QWidget* successPane(const FeedbackSuccessPane& pane);
    void followMessage();
    void pressPrimary();

    AppContext& context_;
    FeedbackStore store_;
    DiagnosticsReader diagnostics_;
    std::function<void()> dismiss_;
    FeedbackForm form_;
    // Cleared when the sheet goes, so a late answer changes nothing.
    std::shared_ptr<FeedbackView*> alive_;

    QStackedLayout* content_ = nullptr;
    QScrollArea* formScroll_ = nullptr;
    bool showsSuccess_ = false;
    std::unique_ptr<LiquidSegmentedControl<FeedbackCategory>> categories_;
    BannerView* bugWarning_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QLabel* counter_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLabel* emailError_ = nullptr;
    QLabel* emailHint_ = nullptr;
    SwitchToggle* diagnosticsSwitch_ = nullptr;
    QLabel* diagnosticsCaption_ = nullptr;
    QLabel* publicWarning_ = nullptr;
    BannerView* failure_ = nullptr;
    SendSpinner* spinner_ = nullptr;
    KitButton* primary_ = nullptr;
};

} // namespace qvn
