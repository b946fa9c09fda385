/*
 * Builds the challenge card in a chosen state from a fixture's view members. requestOf() turns
 * them into the request that the card's model takes, with problems parsed from text and, if asked
 * for, an icon drawn to a temporary file. makeChallengeSnap() then gives the view a clock that
 * stands still, types the answers, presses submit when an error is wanted, and sizes the card
 * last.
 */
#include "QuorvaneApp/Snap/ChallengeSnapView.hpp"

#include "QuorvaneApp/Views/Challenge/ChallengePanel.hpp"
#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <nlohmann/json.hpp>

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdint>
#include <sstream>

namespace qvn {
namespace {

// The fallback covers only an absent key; a value of the wrong type makes get() throw.
template <class T>
T viewMember(const nlohmann::json& viewState, const char* key, T fallback) {
    return viewState.contains(key) ? viewState[key].get<T>() : fallback;
}

MathProblem problemOf(const nlohmann::json& text) {
    std::istringstream words(text.is_string() ? text.get<std::string>() : std::string());
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::string sign;
    // The three parts must be set apart by spaces: in "12+30" the sign would read as "+30" and no
    // right number would be left. eof() holds only if the last number ends the text, so "12 + 30
    // x" is refused.
    if (words >> left >> sign >> right && words.eof()) {
        for (const MathOperation operation : allCases<MathOperation>()) {
            if (symbol(operation) == sign) return MathProblem(left, right, operation);
        }
    }
    // Reached by an unknown sign too, and by a value that is not a text, which was read as an
    // empty one.
    throw FixtureError("\"view.problems\" holds texts such as \"12 + 30\", \"45 - 8\" or \"7 \xC3\x97 9\"");
}

// A rounded teal tile with a white bar, drawn into `folder` as the app's
// icon file.
std::filesystem::path sampleIcon(const QTemporaryDir& folder) {
    QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(palette::teal));
    painter.drawRoundedRect(QRectF(4, 4, 120, 120), 28, 28);
    painter.setBrush(toQColor(palette::cream));
    painter.drawRoundedRect(QRectF(30, 56, 68, 16), 8, 8);
    painter.end();
    const QString path = folder.filePath("icon.png");
    // The file lives in the caller's temporary folder, so the path returned is good only as long
    // as that folder object.
    icon.save(path);
    return path.toStdString();
}

ChallengePresenting::Request requestOf(const nlohmann::json& viewState, const QTemporaryDir& folder) {
    ChallengePresenting::Request request;
    request.key = "grant:com.example.snap";
    request.appName = viewMember<std::string>(viewState, "appName", "Chat");
    request.submitLabel = viewMember<std::string>(viewState, "submitLabel", "Open");
    const auto kind = parseEnum<FocusChallenge>(viewMember<std::string>(viewState, "kind", "math"));
    if (!kind) throw FixtureError("\"view.kind\" must be \"math\", \"wait\" or \"type\"");
    request.challenge = *kind;
    for (const nlohmann::json& problem : viewMember(viewState, "problems", nlohmann::json::array())) {
        request.math.problems.push_back(problemOf(problem));
    }
    // The wait starts at 0 on the clock that makeChallengeSnap() supplies, so "elapsed" is the
    // clock's reading itself: 45 with a wait of 60 shows the card 45 seconds in.
    request.wait = WaitChallenge(0, viewMember<std::int64_t>(viewState, "waitSeconds", 60));
    if (viewMember(viewState, "icon", false)) request.icon = sampleIcon(folder);
    return request;
}

} // namespace

std::map<std::string, FixtureKind> challengeSnapKeys() {
    return {{"kind", FixtureKind::text},         {"appName", FixtureKind::text}, {"submitLabel", FixtureKind::text},
            {"problems", FixtureKind::array},    {"waitSeconds", FixtureKind::number},
            {"elapsed", FixtureKind::number},    {"answers", FixtureKind::array},
            {"typed", FixtureKind::text},        {"error", FixtureKind::boolean},
            {"icon", FixtureKind::boolean}};
}

QWidget* makeChallengeSnap(AppState& state, const nlohmann::json& viewState) {
    // Deleted with the icon in it when this function returns, so it has to be declared here, where
    // it outlasts the building of the view.
    const QTemporaryDir folder;
    const double elapsed = viewMember(viewState, "elapsed", 0.0);
    // The clock returns the same number on each call, which keeps the picture the same from run to
    // run.
    auto* view = new ChallengeView(ChallengeViewModel(requestOf(viewState, folder), {}, {}),
                                   state.context().executor(), [elapsed] { return elapsed; });
    const nlohmann::json answers = viewMember(viewState, "answers", nlohmann::json::array());
    // Stops at the shorter of the two: three answers for two fields fill two, and one answer
    // leaves the second field alone. An answer that is not a text empties its field.
    for (std::size_t i = 0; i < answers.size() && i < view->answerFields().size(); ++i) {
        view->answerFields()[i]->setText(QString::fromStdString(answers[i].is_string() ? answers[i].get<std::string>() : ""));
    }
    if (view->typingField()) view->typingField()->setPlainText(QString::fromStdString(viewMember<std::string>(viewState, "typed", "")));
    // Pressed only after the texts are in, so that the check judges what the fixture typed.
    if (viewMember(viewState, "error", false)) view->submitButton().click();
    // Measured last, when the texts and the result of the submit are in place, and never below the
    // panel's minimum.
    view->setFixedSize(view->sizeHint().expandedTo(ChallengePanel::kMinimumSize));
    return view;
}

} // namespace qvn
