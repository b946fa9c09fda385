/*
 * Derives what the Focus tab displays from one FocusSnapshot and, where time matters, from a `now`
 * the caller passes in. The free functions compute single values, and the model's members assemble
 * them into cards and mode controls; the static members need no snapshot. Nothing is written back,
 * so the same snapshot, row and time give the same result.
 */
#include "QuorvaneApp/State/Focus/FocusTabModel.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"

#include <cmath>

namespace qvn {
namespace FocusTab {
namespace {

// Both unit words bring their own leading space: 1 gives "1 app", while 0 and 2 take the plural.
std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

} // namespace

bool sessionRunning(const FocusSnapshot& focus, double now) {
    // The flag dates from when the snapshot was published, so the end is compared again at each
    // call. A session whose time ran out since then counts as stopped, from the very second `now`
    // equals the end.
    return focus.isActive && (!focus.sessionEnd || now < *focus.sessionEnd);
}

std::string statusTitle(bool running, std::size_t blocked, std::size_t hidden) {
    // A running session hides the counts. Past the next check at least one count is above zero, so
    // 2 blocked and 0 hidden gives "Blocking 2 apps", and 2 with 3 gives the combined form without
    // a noun.
    if (running) return "Focus active";
    if (blocked == 0 && hidden == 0) return "Not running";
    if (blocked == 0) return "Hiding " + counted(hidden, " app", " apps");
    if (hidden == 0) return "Blocking " + counted(blocked, " app", " apps");
    return "Blocking " + std::to_string(blocked) + " \u00B7 hiding " + std::to_string(hidden);
}

std::string remainingText(double now, std::optional<double> end) {
    if (!end) return "Until you stop it";
    // Rounding up keeps a last part of a second from showing as zero: an end at 100.2 seen at 40.0
    // leaves 60.2, shown as 61 seconds. An end already past gives 0.
    const double seconds = std::max(0.0, std::ceil(*end - now));
    return formatDuration(static_cast<std::int64_t>(seconds)) + " left";
}

// 59 seconds, zero and negative values give 1; 150 seconds give 2.
std::int64_t graceMinutes(std::int64_t graceSeconds) { return graceSeconds < 60 ? 1 : graceSeconds / 60; }

} // namespace FocusTab

namespace {

std::vector<FocusPreset> sessionPresets() {
    std::vector<FocusPreset> presets;
    for (const std::int64_t minutes : {25, 50, 90}) presets.push_back({uiKey("%1 min", {std::to_string(minutes)}), minutes});
    // The missing length is what makes this preset open-ended; startSession takes it as a session
    // without an end.
    presets.push_back({uiKey("Until stopped"), std::nullopt});
    return presets;
}

FocusModeSegment segment(FocusAppMode mode, const FocusTab::AppRow& row, bool enabled) {
    const std::string& name = row.name;
    // The Vault segment is never marked selected, whatever the row's mode says. The other three
    // are selected on an exact match, so at most one segment of a control is.
    FocusModeSegment made{mode, std::string(toString(mode)), mode != FocusAppMode::vault && row.mode == mode, enabled,
                          "", ""};
    switch (mode) {
    case FocusAppMode::off:
        made.tooltip = "Stop blocking " + name;
        made.accessibleLabel = "Turn off blocking for " + name;
        break;
    case FocusAppMode::hide:
        made.tooltip = "Send " + name + " away whenever it opens; no challenge";
        made.accessibleLabel = "Hide " + name + " without a challenge";
        break;
    case FocusAppMode::block:
        made.tooltip = "Hide " + name + " whenever it opens";
        made.accessibleLabel = "Block " + name;
        break;
    case FocusAppMode::vault:
        made.tooltip = "Move only the .app bundle; your documents and settings stay";
        made.accessibleLabel = "Vault " + name;
        break;
    }
    return made;
}

} // namespace

FocusSessionCard FocusTabModel::sessionCard(double now) const {
    FocusSessionCard card;
    // Wider than running: a single hide or block rule makes the card active with no session at
    // all.
    card.active = active(now);
    card.running = running(now);
    card.statusTitle = FocusTab::statusTitle(card.running, blocked(), hidden());
    // The running card returns early, so its presets stay empty and its two notices stay off.
    if (card.running) {
        card.remaining = FocusTab::remainingText(now, focus_.sessionEnd);
        card.counts = uiKey("%1 blocked · %2 hidden · %3 vaulted. Blocked apps ask for a challenge; hidden apps just disappear. The session is only a timer.",
                            {std::to_string(blocked()), std::to_string(hidden()),
                             std::to_string(focus_.vaultEntries.size())});
        return card;
    }
    // sessionRunning has just said no, so a snapshot still flagged active can only be one whose
    // end has passed. With an end at 1000, a draw at 1000 shows the ended notice even before a
    // newer snapshot arrives.
    card.sessionEnded = focus_.isActive;
    // Vaulted apps do not count here: with nothing but vaulted apps the card still reports nothing
    // managed.
    card.nothingManaged = blocked() == 0 && hidden() == 0;
    card.presets = sessionPresets();
    return card;
}

std::optional<FocusVaultCard> FocusTabModel::vaultCard() const {
    if (focus_.vaultEntries.empty()) return std::nullopt;
    FocusVaultCard card;
    for (const VaultEntry& entry : focus_.vaultEntries) card.entries.push_back({entry.bundleId, entry.name, entry.originalPath});
    // One flag for the whole card: while the controller is busy no entry can be restored.
    card.restoreEnabled = !focus_.busy;
    return card;
}

std::optional<UIText> FocusTabModel::scanningLine(bool installedEmpty) {
    if (!installedEmpty) return std::nullopt;
    return uiKey("Scanning installed apps…");
}

std::optional<UIText> FocusTabModel::noMatchLine(bool rowsEmpty, bool installedEmpty) {
    // An empty installed list belongs to scanningLine, so the two lines never show together.
    if (!rowsEmpty || installedEmpty) return std::nullopt;
    return uiKey("No apps match.");
}

FocusModeControl FocusTabModel::modeControl(const FocusTab::AppRow& row) const {
    FocusModeControl control;
    // Being busy greys the segments out but keeps them in place.
    const bool enabled = !focus_.busy;
    for (const FocusAppMode mode : {FocusAppMode::off, FocusAppMode::hide, FocusAppMode::block}) {
        control.segments.push_back(segment(mode, row, enabled));
    }
    // Asked before the vault's own state, so a row that cannot be vaulted gets the plain note even
    // while the vault is unavailable. The warning is left for rows that would otherwise have the
    // fourth segment.
    if (!row.canVault) {
        control.note = uiKey("Block only");
    } else if (focus_.vaultUnavailable) {
        control.note = uiKey("Vault unavailable");
        control.noteWarns = true;
    } else {
        control.segments.push_back(segment(FocusAppMode::vault, row, enabled));
    }
    return control;
}

UIText FocusTabModel::statusCell(const FocusTab::AppRow& row) {
    return row.running ? uiKey("running") : verbatim("\u2014");
}

UIText FocusTabModel::idleHint() {
    return uiKey("Hidden apps disappear whenever they open; blocked apps ask for a challenge. Start a session only if you also want a focus timer; quitting Quorvane keeps the rules.");
}

UIText FocusTabModel::unmanagedHint() {
    return uiKey("No apps are managed yet. Press Hide or Block on an app below; Hide needs no challenge.");
}

UIText FocusTabModel::challengeCaption(FocusChallenge challenge) {
    switch (challenge) {
    case FocusChallenge::math: return uiKey("Math");
    case FocusChallenge::wait: return uiKey("Wait");
    case FocusChallenge::type: return uiKey("Type");
    }
    // Reached only by a value outside the three enumerators; the switch has no default, which lets
    // a compiler point out a newly added one.
    return uiKey("Math");
}

UIText FocusTabModel::explanation() {
    return uiKey("Hide sends an app away with no challenge. Block adds the math / wait / typing challenge. Vault moves only the .app bundle — your documents, settings and app data stay where they are.");
}

UIText FocusTabModel::vaultFootnote() {
    return uiKey("Vault moves only the .app bundle. Your documents, settings and app data stay where they are; Restore moves the bundle back and registers it with Launch Services again.");
}

UIText FocusTabModel::graceLabel(std::int64_t minutes) { return uiKey("%1 min", {std::to_string(minutes)}); }

UIText FocusTabModel::graceFootnote() {
    return uiKey("Passing the challenge grants the app a grace window. When it expires the shield blocks it again.");
}

UIText FocusTabModel::vaultQuestion(const std::optional<FocusTab::AppRow>& pending) {
    // Without a pending row the question turns generic, while vaultMessage and vaultConfirm put an
    // empty name into their text.
    if (!pending) return uiKey("Vault this app?");
    return uiKey("Vault %1?", {pending->name});
}

UIText FocusTabModel::vaultMessage(const std::optional<FocusTab::AppRow>& pending) {
    return uiKey("Quorvane quits %1, moves only the app bundle into the vault and unregisters it from Launch Services. Your documents, settings and app data stay where they are. Restoring requires the challenge.",
                 {pending ? pending->name : std::string()});
}

UIText FocusTabModel::vaultConfirm(const std::optional<FocusTab::AppRow>& pending) {
    return uiKey("Vault %1", {pending ? pending->name : std::string()});
}

} // namespace qvn
