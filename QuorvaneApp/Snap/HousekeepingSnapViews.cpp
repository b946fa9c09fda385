/*
 * Builds the Disk tab and the feedback sheet in a chosen state. The disk view is made first and
 * then told which row is confirming. The feedback form is filled and checked on its own, by
 * replaying the user's steps, and is moved into a new view only once it is complete.
 */
#include "QuorvaneApp/Snap/HousekeepingSnapViews.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Disk/DiskTabView.hpp"
#include "QuorvaneApp/Views/Feedback/FeedbackView.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

// The form as the user would have left it: typed, chosen, then sent and
// answered through the form's own steps.
FeedbackForm formOf(const nlohmann::json& state) {
    FeedbackForm form;
    const auto category = parseEnum<FeedbackCategory>(state.value("category", "bug"));
    if (!category) throw FixtureError("\"view.feedbackForm.category\" must be bug, idea or praise");
    form.chooseCategory(*category);
    // Touched only when the key is given, so the form's own default otherwise stays.
    if (state.contains("includeDiagnostics")) form.flipDiagnostics(state.at("includeDiagnostics").get<bool>());
    form.editMessage(state.value("message", ""));
    form.editEmail(state.value("email", ""));
    const bool answered = state.contains("failure") || state.contains("success");
    if (!answered && !state.value("sending", false)) return form;
    // The answer is applied after this step, as in a real sending, so a failure or success implies
    // sending even when "sending" is absent.
    if (!form.makeEntry(0, {})) throw FixtureError("\"view.feedbackForm\" needs a message it can send");
    // Success is tested first and wins when both are given.
    if (const auto success = state.find("success"); success != state.end()) {
        const nlohmann::json url = success->value("issueURL", nlohmann::json());
        // A missing, null or non-text issueURL gives a sent result without a link.
        form.apply(FeedbackSubmitResult::sent(url.is_string() ? std::optional(url.get<std::string>()) : std::nullopt));
    } else if (const auto failure = state.find("failure"); failure != state.end()) {
        const std::string kind = failure->value("kind", "queued");
        const std::string text = failure->value("text", "");
        // The text is used only by rejected and notSaved; queued ignores it.
        if (kind == "queued") form.apply(FeedbackSubmitResult::queued());
        else if (kind == "rejected") form.apply(FeedbackSubmitResult::rejected(text));
        else if (kind == "notSaved") form.apply(FeedbackSubmitResult::notSaved(text));
        else throw FixtureError("\"view.feedbackForm.failure.kind\" must be queued, rejected or notSaved");
    }
    return form;
}

} // namespace

std::map<std::string, FixtureKind> diskSnapKeys() { return {{"confirming", FixtureKind::text}}; }

QWidget* makeDiskSnap(AppState& state, const nlohmann::json& viewState) {
    auto* view = new DiskTabView(state.blockers(), state.workload(), state.context().workspaceOpener());
    if (viewState.contains("confirming")) view->showConfirming(viewState.at("confirming").get<std::string>());
    return view;
}

std::map<std::string, FixtureKind> feedbackSnapKeys() { return {{"feedbackForm", FixtureKind::object}}; }

QWidget* makeFeedbackSnap(AppState& state, const nlohmann::json& viewState) {
    // The form is read before the view is created, so a bad view state throws before there is a
    // widget to leak.
    FeedbackForm form;
    try {
        form = formOf(viewState.value("feedbackForm", nlohmann::json::object()));
    } catch (const nlohmann::json::exception& error) {
        throw FixtureError(std::string("\"view.feedbackForm\": ") + error.what());
    }
    auto* view = new FeedbackView(state.context(), state.feedback, {}, {});
    view->setForm(std::move(form));
    return view;
}

} // namespace qvn
