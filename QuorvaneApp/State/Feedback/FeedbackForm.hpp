#pragma once
// One presentation of the feedback sheet without the widgets: what the user
// typed and chose, the submission in flight and how the last one ended,
// and every text, rule and enabling the sheet shows from them. Each
// presentation starts from a new form: Bug, diagnostics off, nothing typed.
//
// A retry after "queued" reuses the id of the entry the outbox still
// holds, so the outbox keeps one copy and the endpoint sees the same report
// once more rather than a second report; after a refusal or a delivery the
// next entry gets a new id.

#include "QuorvaneApp/State/Feedback/FeedbackDiagnostics.hpp"
#include "QuorvaneApp/State/Tone.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Services/FeedbackCategory.hpp"
#include "QVNCore/Services/FeedbackEntry.hpp"
#include "QVNCore/Services/FeedbackSubmitResult.hpp"

#include <optional>
#include <string>

namespace qvn {

struct FeedbackSuccess {
    FeedbackCategory category = FeedbackCategory::bug; // of the entry that was sent
    std::optional<std::string> issueURL;
    bool operator==(const FeedbackSuccess&) const = default;
};

struct FeedbackFailure {
    enum class Kind {
        queued,   // waits in the outbox for the next launch
        rejected, // refused; text is the server's reason, maybe empty
        notSaved, // neither delivered nor kept; text is why keeping failed
    };
    Kind kind = Kind::queued;
    std::string text;
    bool operator==(const FeedbackFailure&) const = default;
};

struct FeedbackBanner {
    UIText text;
    Tone tone = Tone::warning;
    bool operator==(const FeedbackBanner&) const = default;
};

struct FeedbackSuccessPane {
    enum class Link { none, openIssue, tip };
    UIText title;
    Link link = Link::none;
    std::string address; // what the link opens
    bool operator==(const FeedbackSuccessPane&) const = default;
};

class FeedbackForm {
public:
    FeedbackCategory category() const { return category_; }
    // Unless the user flipped the diagnostics switch, the new category's
    // default comes with it.
    void chooseCategory(FeedbackCategory category);
    const std::string& message() const { return message_; }
    // Cut to the first maxMessageLength characters.
    void editMessage(std::string_view message);
    const std::string& email() const { return email_; }
    void editEmail(std::string email) { email_ = std::move(email); }
    bool includeDiagnostics() const { return includeDiagnostics_; }
    // The user's own choice: category changes leave it from now on.
    void flipDiagnostics(bool include);

    bool sending() const { return sending_; }
    const std::optional<FeedbackSuccess>& success() const { return success_; }
    const std::optional<FeedbackFailure>& failure() const { return failure_; }

    // Something to say besides white space, an address that passes or
    // none, and nothing in flight.
    bool canSend() const;
    UIText sendLabel() const;
    // "12/2000"; at the limit it is drawn orange.
    UIText counter() const;
    bool counterAtLimit() const;
    bool emailLooksWrong() const;
    UIText emailHint() const;
    bool showsBugWarning() const { return category_ == FeedbackCategory::bug; }
    UIText diagnosticsCaption() const;
    // The amber line under the caption for a bug report with diagnostics.
    std::optional<UIText> publicDiagnosticsWarning() const;
    static UIText privacyNote();
    // The footer's banner: after a failure, while nothing was sent.
    std::optional<FeedbackBanner> failureBanner() const;
    // Once sent.
    std::optional<FeedbackSuccessPane> successPane() const;
    bool showsSpinner(bool lowMotion) const { return sending_ && !lowMotion; }

    // Starts a submission when canSend(): sending, no failure, and the
    // entry to submit, made of the trimmed texts, `now` (seconds since
    // 1970) and the diagnostics when included, read now.
    std::optional<FeedbackEntry> makeEntry(double now, const DiagnosticsReader& diagnostics);
    // The store's answer to the entry in flight.
    void apply(const FeedbackSubmitResult& result);

private:
    FeedbackCategory category_ = FeedbackCategory::bug;
    std::string message_;
    std::string email_;
    bool includeDiagnostics_ = false;
    bool diagnosticsTouched_ = false;
    bool sending_ = false;
    std::optional<FeedbackSuccess> success_;
    std::optional<FeedbackFailure> failure_;
    FeedbackCategory sentCategory_ = FeedbackCategory::bug;
    std::string sentId_;
    // The entry an earlier attempt left in the outbox.
    std::optional<std::string> queuedId_;
};

} // namespace qvn
