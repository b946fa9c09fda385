/*
 * Carries one feedback submission from typed text to its outcome. Edits change what canSend()
 * judges; makeEntry() then marks the form as sending, clears the last failure and remembers the
 * entry's id and category. The store's answer must come back through apply(), because nothing else
 * ends the sending state. Labels, banners and panes are worked out from the same fields at each
 * call, so they need no updating of their own.
 */
#include "QuorvaneApp/State/Feedback/FeedbackForm.hpp"

#include "QVNCore/Services/FeedbackLinks.hpp"
#include "QVNCore/Services/FeedbackRules.hpp"
#include "QVNCore/Support/Characters.hpp"
#include "QVNCore/Support/Text.hpp"
#include "QVNCore/Support/Uuid.hpp"

namespace qvn {
namespace {

constexpr auto kLimit = static_cast<std::int64_t>(FeedbackRules::maxMessageLength);

} // namespace

void FeedbackForm::chooseCategory(FeedbackCategory category) {
    if (category == category_) return;
    category_ = category;
    if (!diagnosticsTouched_) includeDiagnostics_ = FeedbackRules::defaultIncludeDiagnostics(category);
}

void FeedbackForm::editMessage(std::string_view message) { message_ = leadingCharacters(message, kLimit); }

void FeedbackForm::flipDiagnostics(bool include) {
    includeDiagnostics_ = include;
    diagnosticsTouched_ = true;
}

bool FeedbackForm::canSend() const {
    return !sending_ && !FeedbackRules::trimmed(message_).empty() && FeedbackRules::isValidEmail(email_);
}

UIText FeedbackForm::sendLabel() const {
    if (sending_) return uiKey("Sending…");
    // The failure stays until the next makeEntry(), so "Retry" remains while the user edits the
    // text.
    return failure_ ? uiKey("Retry") : uiKey("Send");
}

UIText FeedbackForm::counter() const {
    return uiKey("%1/%2", {decimalText(characterCount(message_)), decimalText(kLimit)});
}

bool FeedbackForm::counterAtLimit() const { return characterCount(message_) >= kLimit; }

// An empty field is not marked wrong, since the address is optional.
bool FeedbackForm::emailLooksWrong() const { return !email_.empty() && !FeedbackRules::isValidEmail(email_); }

UIText FeedbackForm::emailHint() const {
    return category_ == FeedbackCategory::bug ? uiKey("Only if you want a reply. It is never posted publicly.")
                                              : uiKey("Only if you want a reply.");
}

UIText FeedbackForm::diagnosticsCaption() const {
    return includeDiagnostics_ ? uiKey("Sent with this report: app version, macOS version, chip, locale, language, session, helper health, frozen app count, thermal state, core count, Low Power Mode.")
                               : uiKey("Diagnostics are off. Only your message and email are sent.");
}

std::optional<UIText> FeedbackForm::publicDiagnosticsWarning() const {
    if (!includeDiagnostics_ || category_ != FeedbackCategory::bug) return std::nullopt;
    return uiKey("These diagnostics will be visible in the public GitHub issue.");
}

UIText FeedbackForm::privacyNote() {
    return uiKey("No name, file paths or app names are included. An email, if you add one, is used only to reply.");
}

std::optional<FeedbackBanner> FeedbackForm::failureBanner() const {
    if (success_ || !failure_) return std::nullopt;
    switch (failure_->kind) {
    case FeedbackFailure::Kind::queued:
        return FeedbackBanner{uiKey("Couldn’t reach the server. Saved on this Mac and we’ll try again next launch."),
                              Tone::warning};
    case FeedbackFailure::Kind::rejected:
        // The server's own reason is shown word for word, and the general sentence stands in when
        // it gave none.
        return FeedbackBanner{failure_->text.empty() ? uiKey("The server rejected this report.")
                                                     : verbatim(failure_->text),
                              Tone::error};
    case FeedbackFailure::Kind::notSaved:
        return FeedbackBanner{
            uiKey("Couldn’t reach the server, and the report could not be saved on this Mac: %1", {failure_->text}),
            Tone::error};
    }
    // Each kind returns above; this line serves only a value outside the enum.
    return std::nullopt;
}

std::optional<FeedbackSuccessPane> FeedbackForm::successPane() const {
    if (!success_) return std::nullopt;
    // A bug report sent without an issue address falls through to the plain thanks, as there is no
    // page to open.
    if (success_->category == FeedbackCategory::bug && success_->issueURL) {
        return FeedbackSuccessPane{uiKey("Posted to GitHub Issues"), FeedbackSuccessPane::Link::openIssue,
                                   *success_->issueURL};
    }
    if (success_->category == FeedbackCategory::praise) {
        return FeedbackSuccessPane{uiKey("Thanks — sent."), FeedbackSuccessPane::Link::tip, FeedbackLinks::tipURL};
    }
    return FeedbackSuccessPane{uiKey("Thanks — sent."), FeedbackSuccessPane::Link::none, {}};
}

std::optional<FeedbackEntry> FeedbackForm::makeEntry(double now, const DiagnosticsReader& diagnostics) {
    if (!canSend()) return std::nullopt;
    // From here canSend() is false, so a second press before apply() gets no entry.
    sending_ = true;
    failure_.reset();
    FeedbackEntry entry;
    // If the first attempt went out as A and was queued, queuedId_ is A and the retry carries A
    // again, but with the present text, category and time.
    entry.id = queuedId_ ? *queuedId_ : Uuid::random().text();
    entry.createdAt = now;
    entry.category = category_;
    entry.message = FeedbackRules::trimmed(message_);
    if (std::string email = FeedbackRules::trimmed(email_); !email.empty()) entry.email = std::move(email);
    // The reader is tested first because calling an empty std::function throws
    // std::bad_function_call.
    if (includeDiagnostics_ && diagnostics) entry.diagnostics = diagnostics();
    sentId_ = entry.id;
    // The category can still be changed while the entry is in flight, and successPane() must judge
    // by the one that was sent.
    sentCategory_ = entry.category;
    return entry;
}

void FeedbackForm::apply(const FeedbackSubmitResult& result) {
    sending_ = false;
    using Kind = FeedbackSubmitResult::Kind;
    switch (result.kind) {
    case Kind::sent:
        success_ = FeedbackSuccess{sentCategory_, result.issueURL};
        queuedId_.reset();
        break;
    case Kind::rejected:
        failure_ = FeedbackFailure{FeedbackFailure::Kind::rejected, result.text};
        queuedId_.reset();
        break;
    case Kind::queued:
        failure_ = FeedbackFailure{FeedbackFailure::Kind::queued, {}};
        // sentId_ is the id makeEntry() gave out last, so this keeps the stored entry's id for the
        // next attempt.
        queuedId_ = sentId_;
        break;
    case Kind::notSaved:
        // An earlier attempt's copy, if any, still waits under its id.
        failure_ = FeedbackFailure{FeedbackFailure::Kind::notSaved, result.text};
        break;
    }
}

} // namespace qvn
