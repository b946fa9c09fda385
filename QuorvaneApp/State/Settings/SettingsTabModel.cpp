/*
 * Builds the cards of the Settings tab from values held by other parts, and hands each choice to
 * the part that owns it. Free functions turn plain values into cards; the model's methods of the
 * same names feed them the session's current values. Installing the helper and the Nuclear run are
 * spawned on the main executor without waiting. Turning agent rules off and running Nuclear take
 * two steps: one call records the question, and a later one clears it and acts.
 */
#include "QuorvaneApp/State/Settings/SettingsTabModel.hpp"

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/DockModel.hpp"
#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/State/Nuclear.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/State/WorkspaceOpener.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Services/FeedbackLinks.hpp"

namespace qvn {
namespace {

template <TextEnum Enum>
UIText detailAsShown(Enum value) {
    // A value without a detail gives an empty caption.
    return verbatim(std::string(enumDetail(value).value_or("")));
}

} // namespace

SettingsHelperCard settingsHelperCard(bool helperReady, const std::optional<std::string>& helperError) {
    SettingsHelperCard card;
    card.dotActive = helperReady;
    card.title = helperReady ? uiKey("Helper running") : uiKey("Helper not reachable");
    // The error is judged apart from readiness, and an empty one counts as none, so the card never
    // gets a blank error row.
    if (helperError && !helperError->empty()) card.error = verbatim(*helperError);
    return card;
}

std::vector<IconTile> iconTiles(AppIconVariant selected, const std::optional<std::filesystem::path>& resourcesFolder) {
    std::vector<IconTile> tiles;
    // Tiles follow the order of the enumeration's cases, so reordering those reorders the tab.
    for (const AppIconVariant variant : allCases<AppIconVariant>()) {
        IconTile tile;
        tile.variant = variant;
        tile.selected = variant == selected;
        const std::string name(enumTitle(variant));
        tile.name = verbatim(name);
        // The name fills the placeholder: the Dark variant is announced as "Use Dark app icon".
        tile.accessibleName = uiKey("Use %1 app icon", {name});
        // Without a resources folder the picture stays empty and the tile has only its fallback
        // symbol. The fallback is set either way, as the path is not checked here.
        if (resourcesFolder) tile.picture = appIconFile(*resourcesFolder, variant);
        tile.fallbackSymbol = symbolName("app.dashed");
        tile.fill = tile.selected ? Paint{palette::amber, 0.13} : Paint{palette::white, 0.035};
        tile.stroke = tile.selected ? Paint{palette::amber, 0.72} : Paint{palette::border, 1.0};
        tile.strokeWidth = tile.selected ? 1.5 : 1.0;
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

NuclearCard nuclearCard(bool nuclearReady) {
    return {nuclearReady, nuclearReady ? uiKey("Passwordless shutdown ready")
                                       : uiKey("First press asks for an administrator password once")};
}

NuclearAlert nuclearAlert(NuclearMode mode) {
    // Any mode other than restart gets the shut-down wording in both the title and the button.
    const bool restart = mode == NuclearMode::restart;
    return {restart ? uiKey("Restart this Mac?") : uiKey("Shut down this Mac?"),
            uiKey("Nuclear quits every user app, force-quits stragglers after five seconds, then shuts down or restarts. Unsaved work can be lost. It restores sleep and unfreezes frozen apps first."),
            restart ? uiKey("Restart") : uiKey("Shut Down")};
}

UIText styleCaption(UIWritingStyle style) { return detailAsShown(style); }
UIText iconCaption(AppIconVariant variant) { return detailAsShown(variant); }
UIText frostCaption(FrostEffect effect) { return detailAsShown(effect); }

SettingsTabModel::SettingsTabModel(SessionControl& session, WorkloadControl& workload, AgentLeases& leases,
                                   Nuclear& nuclear, DashboardActivity& dashboard)
    : session_(session), workload_(workload), leases_(leases), nuclear_(nuclear), dashboard_(dashboard) {}

const AppConfig& SettingsTabModel::config() const { return session_.config().value(); }

SettingsHelperCard SettingsTabModel::helperCard() const {
    return settingsHelperCard(session_.helperReady(), session_.helperError().value());
}

std::vector<IconTile> SettingsTabModel::iconTiles() const {
    const auto& bundle = session_.context().mainBundle();
    // The qualifier is needed: inside the class the plain name finds the member, which takes no
    // arguments. A run outside a bundle passes no folder, which leaves the tiles without pictures.
    return qvn::iconTiles(config().appIconVariant,
                          bundle ? std::optional(bundle->resourcesFolder()) : std::nullopt);
}

NuclearCard SettingsTabModel::nuclearCard() const { return qvn::nuclearCard(session_.nuclearReady().value()); }

UIText SettingsTabModel::version() const { return verbatim(session_.context().appVersionString()); }

// The task's result is not looked at here. When the busy key is taken, installHelper ends with a
// log line and no banner, so a second press shows nothing.
void SettingsTabModel::installHelper() { spawn(session_.context().executor(), session_.installHelper()); }

void SettingsTabModel::setRestoreWindow(bool value) {
    session_.setRestoreWindow(value);
}

void SettingsTabModel::chooseLanguage(AppLanguage language) { qvn::chooseLanguage(session_, language); }

void SettingsTabModel::chooseStyle(UIWritingStyle style) {
    session_.setUIWritingStyle(style);
}

void SettingsTabModel::chooseIcon(AppIconVariant variant) {
    session_.setAppIconVariant(variant);
}

void SettingsTabModel::showTour() { dashboard_.showTour(); }

void SettingsTabModel::runSetupAgain() { dashboard_.showSetup(); }

void SettingsTabModel::chooseFrostEffect(FrostEffect effect) { workload_.setFrostEffect(effect); }

void SettingsTabModel::switchAgentRules(bool wanted) {
    if (wanted) {
        leases_.setAgentNativeRules(true);
    } else {
        // The setting itself is untouched while the question stands, so declining it leaves
        // nothing to undo.
        confirmAgentOff_ = true;
    }
}

void SettingsTabModel::turnAgentRulesOff() {
    leases_.setAgentNativeRules(false);
    confirmAgentOff_ = false;
}

std::optional<NuclearAlert> SettingsTabModel::pendingNuclearAlert() const {
    // The alert is built anew from the recorded mode on each call, so clearing that mode is all it
    // takes to close it.
    if (!confirmNuclear_) return std::nullopt;
    return nuclearAlert(*confirmNuclear_);
}

void SettingsTabModel::runNuclear(NuclearMode mode) {
    // The mode arrives by value, so clearing the recorded one does not lose it. Clearing first
    // means that no alert is pending by the time the run is spawned.
    confirmNuclear_.reset();
    spawn(session_.context().executor(), nuclear_.runNuclear(mode));
}

void SettingsTabModel::sendFeedback() { dashboard_.showFeedback(); }

void SettingsTabModel::openTip() { session_.context().workspaceOpener().openURL(FeedbackLinks::tipURL); }

void SettingsTabModel::openReadme() { session_.context().workspaceOpener().openURL(FeedbackLinks::readmeURL); }

} // namespace qvn
