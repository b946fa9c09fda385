/*
 * Supplies the texts of the setup sheet and turns its buttons into calls on the session. Only the
 * step position lives here; language, style and helper state are read from the session at each
 * call, so there is no copy to keep in step. The session is held by reference and must outlive the
 * model. Going forward from the last step ends in finish, which records the setup before it closes
 * the sheet.
 */
#include "QuorvaneApp/State/Settings/SetupModel.hpp"

#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QVNCore/Async/Detached.hpp"

namespace qvn {

HelperCard helperCard(bool helperReady, const std::optional<std::string>& helperError) {
    HelperCard card;
    card.dotActive = helperReady;
    card.status = helperReady ? uiKey("Helper is running") : uiKey("Helper is not installed yet");
    card.note = uiKey("Without it, starting a session cannot change sleep. The timer, Workload and Disk still work.");
    // An empty error string counts as no error, so the card gets no blank error text.
    if (helperError && !helperError->empty()) card.error = verbatim(*helperError);
    card.button = helperReady ? uiKey("Reinstall") : uiKey("Install");
    return card;
}

std::vector<FeatureTile> setupFeatureTiles() {
    return {
        {symbolName("heart.text.square"), uiKey("Status"),
         uiKey("A living read on the Mac: energy, heat, every core, and whether sleep is currently held.")},
        {symbolName("timer"), uiKey("Timer"),
         uiKey("Keep the Mac awake with the lid closed for 30 minutes, 1 hour, or forever. Restore Sleep is the only action that gives sleep back.")},
        {symbolName("gauge.medium"), uiKey("Workload"),
         uiKey("One table for RAM, CPU, Eco/Full, freeze and kill — plus the agent sessions Orca and your terminal spawn.")},
        {symbolName("shield.lefthalf.filled"), uiKey("Focus & Disk"),
         uiKey("Hide or block distracting apps, vault the bundle, and see what rebuildable caches are using disk space.")},
    };
}

UIText helperExplanation() {
    return uiKey("macOS only lets a root-owned helper turn sleep off. Installing it asks for an administrator password once and writes a narrow sudoers rule for `pmset` and `shutdown`.");
}

SetupModel::SetupModel(SessionControl& session, std::function<void()> hide, std::function<void()> dismiss)
    : session_(session), hide_(std::move(hide)), dismiss_(std::move(dismiss)) {}

UIText SetupModel::primaryTitle() const {
    return steps_.onLast() ? uiKey("Start Using Quorvane") : uiKey("Continue");
}

void SetupModel::advance() {
    // With three steps, two presses move the index from 0 to 2; on the third, forward returns
    // false and the setup finishes.
    if (!steps_.forward()) finish();
}

void SetupModel::finish() {
    session_.completeSetup();
    // Either callback may be empty, and calling an empty std::function throws, hence the checks.
    // No member is used after dismiss_.
    if (hide_) hide_();
    if (dismiss_) dismiss_();
}

AppLanguage SetupModel::language() const { return session_.config().value().language; }

UIWritingStyle SetupModel::style() const { return session_.config().value().uiStyle; }

// The qualifier is needed: inside the class the plain name finds this one-argument member and the
// call would not compile.
void SetupModel::chooseLanguage(AppLanguage language) { qvn::chooseLanguage(session_, language); }

void SetupModel::chooseStyle(UIWritingStyle style) {
    session_.setUIWritingStyle(style);
}

// A style without a detail gives an empty text.
UIText SetupModel::styleDescription() const { return verbatim(std::string(enumDetail(style()).value_or(""))); }

HelperCard SetupModel::helperCard() const {
    return qvn::helperCard(session_.helperReady(), session_.helperError().value());
}

// No handle on the task is kept; helperCard reads readiness and error from the session whenever it
// is called.
void SetupModel::installHelper() { spawn(session_.context().executor(), session_.installHelper()); }

} // namespace qvn
