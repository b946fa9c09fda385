/*
 * Takes a feedback form through edits, submission and the server's answer, and checks what it
 * shows at each point. makeEntry turns the contents into an entry and marks the form as sending;
 * apply then takes the result and ends that state, so tests of results call the two in this order.
 * Between submissions the form remembers whether the diagnostics switch was touched and which id
 * is still queued. Nothing is sent: results are built by hand, and diagnostics come from a fixed
 * reader or an empty one.
 */
#include "QuorvaneApp/State/Feedback/FeedbackForm.hpp"

#include "QVNCore/Services/FeedbackLinks.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

const DiagnosticsReader kDiagnostics = [] { return FeedbackDiagnostics{{"cores", "8"}}; };

// Fills the form through its own setters, so the category's diagnostics default and the length
// limit apply as they do for a user.
FeedbackForm typed(std::string message, FeedbackCategory category = FeedbackCategory::bug) {
    FeedbackForm form;
    form.chooseCategory(category);
    form.editMessage(message);
    return form;
}

TEST(FeedbackForm, OpensAsABugWithoutDiagnosticsAndCannotSend) {
    const FeedbackForm form;
    EXPECT_EQ(form.category(), FeedbackCategory::bug);
    EXPECT_FALSE(form.includeDiagnostics());
    EXPECT_TRUE(form.showsBugWarning());
    // The bug hint promises more than the one for an idea, because a bug report can end up as a
    // public GitHub issue.
    EXPECT_EQ(form.emailHint(), uiKey("Only if you want a reply. It is never posted publicly."));
    EXPECT_EQ(form.counter(), uiKey("%1/%2", {"0", "2000"}));
    EXPECT_FALSE(form.canSend());
    EXPECT_EQ(form.sendLabel(), uiKey("Send"));
    EXPECT_FALSE(form.failureBanner());
    EXPECT_FALSE(form.successPane());
}

TEST(FeedbackForm, CategoryDefaultsDiagnosticsUntilTheSwitchIsTouched) {
    FeedbackForm form;
    // While the switch is untouched, each change of category sets it again: on for an idea, off
    // for a bug.
    form.chooseCategory(FeedbackCategory::idea);
    EXPECT_TRUE(form.includeDiagnostics());
    EXPECT_FALSE(form.publicDiagnosticsWarning()) << "no GitHub warning for an idea";
    // The 23 characters are the fixed lead-in; the rest of the caption is left unchecked.
    EXPECT_EQ(form.diagnosticsCaption().text.substr(0, 23), "Sent with this report: ");
    EXPECT_EQ(form.emailHint(), uiKey("Only if you want a reply."));
    form.chooseCategory(FeedbackCategory::bug);
    EXPECT_FALSE(form.includeDiagnostics());

    // From here the switch counts as touched. Without that, the return to bug below would turn it
    // off again, as it did above.
    form.flipDiagnostics(true);
    EXPECT_EQ(form.publicDiagnosticsWarning(), uiKey("These diagnostics will be visible in the public GitHub issue."));
    form.chooseCategory(FeedbackCategory::praise);
    form.chooseCategory(FeedbackCategory::bug);
    EXPECT_TRUE(form.includeDiagnostics()) << "a touched switch stays";
}

TEST(FeedbackForm, MessageIsCutAtTwoThousandCharacters) {
    FeedbackForm form;
    // The limit is inclusive: 2000 characters fit and already count as at the limit, 1999 do not.
    form.editMessage(std::string(2500, 'x'));
    EXPECT_EQ(form.message(), std::string(2000, 'x'));
    EXPECT_EQ(form.counter(), uiKey("%1/%2", {"2000", "2000"}));
    EXPECT_TRUE(form.counterAtLimit());
    form.editMessage(std::string(1999, 'x'));
    EXPECT_FALSE(form.counterAtLimit());

    // A family of four joined by zero-width joiners is one character.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
                               "\xF0\x9F\x91\xA6";
    // The family takes 25 bytes, so a limit in bytes would cut this text much earlier. Counted as
    // characters, one family and 1999 letters make exactly 2000, and the second family is dropped
    // whole.
    form.editMessage(family + std::string(1999, 'x') + family);
    EXPECT_EQ(form.message(), family + std::string(1999, 'x'));
}

TEST(FeedbackForm, SendingNeedsTextAndAnAddressThatPassesOrNone) {
    struct Case {
        const char* message;
        const char* email;
        bool wrongAddress;
        bool canSend;
    };
    // An address of spaces counts as none and does not block sending. In the last case the address
    // is fine, but a message of white space alone is no message.
    for (const auto& [message, email, wrongAddress, canSend] : {
             Case{"hi", "", false, true},
             Case{"hi", "   ", false, true},
             Case{"hi", "ada@example.com", false, true},
             Case{"hi", "ada.example.com", true, false},
             Case{"hi", "a@b@example.com", true, false},
             Case{"hi", "ad a@example.com", true, false},
             Case{"hi", "ada@example", true, false},
             Case{" \n\t ", "", false, false},
         }) {
        FeedbackForm form = typed(message);
        form.editEmail(email);
        EXPECT_EQ(form.emailLooksWrong(), wrongAddress) << email;
        EXPECT_EQ(form.canSend(), canSend) << "[" << message << "] [" << email << "]";
    }
}

TEST(FeedbackForm, EntryCarriesTrimmedTextsAndDiagnosticsOnlyWhenIncluded) {
    FeedbackForm form = typed("  It froze.\n");
    form.editEmail("   ");
    // The reader is passed although diagnostics are off for a bug; the entry must still come out
    // without them.
    const std::optional<FeedbackEntry> bug = form.makeEntry(1'800'000'000, kDiagnostics);
    ASSERT_TRUE(bug);
    EXPECT_EQ(bug->message, "It froze.");
    EXPECT_FALSE(bug->email) << "spaces only send no address";
    EXPECT_TRUE(bug->diagnostics.empty());
    EXPECT_EQ(bug->createdAt, 1'800'000'000);
    // The length of a UUID as text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(bug->id.size(), 36U);
    EXPECT_TRUE(form.sending());
    EXPECT_FALSE(form.canSend());
    EXPECT_EQ(form.sendLabel(), uiKey("Sending…"));
    // While a submission is in flight, makeEntry returns nothing; apply has to end it first.
    EXPECT_FALSE(form.makeEntry(0, kDiagnostics)) << "one submission at a time";
    // The argument says whether low motion is on.
    EXPECT_TRUE(form.showsSpinner(false));
    EXPECT_FALSE(form.showsSpinner(true)) << "no spinner under low motion";

    // A second form is needed, since the first is still sending. An idea includes diagnostics by
    // default, so the switch is not touched here.
    FeedbackForm idea = typed("x", FeedbackCategory::idea);
    idea.editEmail(" ada@example.com ");
    const auto withDiagnostics = idea.makeEntry(0, kDiagnostics);
    EXPECT_EQ(withDiagnostics->diagnostics, kDiagnostics());
    EXPECT_EQ(withDiagnostics->email, "ada@example.com");
}

TEST(FeedbackForm, FailuresShowABannerAndOfferRetry) {
    struct Case {
        FeedbackSubmitResult result;
        FeedbackBanner banner;
    };
    // Only the queued result is a warning, since the report is kept for later. A server's own
    // reason is shown verbatim, an empty one falls back to a fixed text, and a save error is
    // placed inside the translated sentence.
    const std::vector<Case> cases{
        {FeedbackSubmitResult::queued(),
         {uiKey("Couldn’t reach the server. Saved on this Mac and we’ll try again next launch."), Tone::warning}},
        {FeedbackSubmitResult::rejected(""), {uiKey("The server rejected this report."), Tone::error}},
        {FeedbackSubmitResult::rejected("Message too short"), {verbatim("Message too short"), Tone::error}},
        {FeedbackSubmitResult::notSaved("Permission denied"),
         {uiKey("Couldn’t reach the server, and the report could not be saved on this Mac: %1", {"Permission denied"}),
          Tone::error}},
    };
    for (const Case& each : cases) {
        FeedbackForm form = typed("x");
        form.makeEntry(0, {});
        form.apply(each.result);
        EXPECT_EQ(form.failureBanner(), each.banner) << each.banner.text.text;
        EXPECT_EQ(form.sendLabel(), uiKey("Retry"));
        EXPECT_EQ(form.message(), "x") << "the form keeps its contents";
        // The banner goes when the new entry is made, before any result has come back.
        form.makeEntry(0, {});
        EXPECT_FALSE(form.failureBanner()) << "Retry removes the banner at once";
    }
}

// A retry after "queued" replaces the outbox's copy instead of adding one.
TEST(FeedbackForm, RetryAfterQueuedKeepsTheQueuedIdOtherwiseANewOne) {
    FeedbackForm form = typed("x");
    const std::string first = form.makeEntry(0, {})->id;
    form.apply(FeedbackSubmitResult::queued());
    EXPECT_EQ(form.makeEntry(1, {})->id, first);
    form.apply(FeedbackSubmitResult::notSaved("disk full"));
    EXPECT_EQ(form.makeEntry(2, {})->id, first) << "the first copy still waits";
    // A rejection ends the reuse. The ids at 3 and 4 are both new, because no queued result comes
    // between them.
    form.apply(FeedbackSubmitResult::rejected(""));
    const std::string fresh = form.makeEntry(3, {})->id;
    EXPECT_NE(fresh, first);
    form.apply(FeedbackSubmitResult::rejected(""));
    EXPECT_NE(form.makeEntry(4, {})->id, fresh);
}

TEST(FeedbackForm, SuccessPaneFollowsTheSentCategory) {
    struct Case {
        FeedbackCategory category;
        std::optional<std::string> issueURL;
        FeedbackSuccessPane pane;
    };
    const std::string issue = "https://github.com/q/issues/7";
    // An issue link needs both a bug report and a URL. The same URL with an idea or praise is
    // ignored, and praise offers the tip link instead.
    const std::vector<Case> cases{
        {FeedbackCategory::bug, issue, {uiKey("Posted to GitHub Issues"), FeedbackSuccessPane::Link::openIssue, issue}},
        {FeedbackCategory::bug, std::nullopt, {uiKey("Thanks — sent."), FeedbackSuccessPane::Link::none, {}}},
        {FeedbackCategory::idea, issue, {uiKey("Thanks — sent."), FeedbackSuccessPane::Link::none, {}}},
        {FeedbackCategory::praise, issue,
         {uiKey("Thanks — sent."), FeedbackSuccessPane::Link::tip, FeedbackLinks::tipURL}},
    };
    for (const Case& each : cases) {
        FeedbackForm form = typed("x", each.category);
        form.makeEntry(0, {});
        // The pane must go by the category at the time of makeEntry. If it read the current one,
        // the first case would show plain thanks instead of the issue link.
        form.chooseCategory(FeedbackCategory::idea); // changed while in flight
        form.apply(FeedbackSubmitResult::sent(each.issueURL));
        EXPECT_EQ(form.successPane(), each.pane) << toString(each.category);
        EXPECT_FALSE(form.failureBanner());
    }
}

} // namespace
} // namespace qvn
