/*
 * Words the session, helper and power state for display from the arguments alone, keeping no
 * state. The battery text is found by testing from the mildest case to the most severe, so the
 * order of the tests matters.
 */
#include "QuorvaneApp/State/SessionTexts.hpp"

#include "QuorvaneApp/State/Clause.hpp"
#include "QuorvaneApp/State/DisplayFormat.hpp"
#include "QVNCore/Support/Text.hpp"

#include <cstdint>

namespace qvn {

std::string sleepNotRestoredText(std::string_view error) {
    return "Sleep was not restored: " + asClause(error) + ". Retry, or use Install / Repair.";
}

std::string statusTitle(const SessionSnapshot& snapshot) {
    switch (snapshot.kind) {
    case SessionKind::idle:
        return "Sleep normal";
    case SessionKind::timed:
        return "Awake " + formatDuration(snapshot.remaining);
    case SessionKind::forever:
        return "Awake forever";
    }
    // Reached only by a kind outside the enumerators, which then reads as idle.
    return "Sleep normal";
}

bool helperReady(const std::optional<bool>& helperSleepDisabled, const std::optional<std::string>& helperError) {
    // The absence of an error is not enough: without a flag the helper counts as not ready.
    return !helperError && helperSleepDisabled.has_value();
}

std::optional<std::string> batteryWarning(const SessionSnapshot& snapshot, const std::optional<PowerSnapshot>& power,
                                          const AppConfig& config) {
    if (!snapshot.isActive() || !power || power->onAC) return std::nullopt;
    if (!power->percent) return "On battery — plug in for reliable lid-closed operation.";
    const std::int64_t percent = *power->percent;
    // Closes the parenthesis that each text below opens, so 15 reads "On battery (15%)".
    const std::string level = decimalText(percent) + "%)";
    // 21 gets this mild text, 20 down to 3 the charger text, and 2 or less the critical ones.
    if (percent > 20) return "On battery (" + level + " — plug in for reliable lid-closed operation.";
    if (percent >= 3) {
        return "On battery (" + level + " — plug in the charger. Lid-closed runs drain fast and may sleep anyway.";
    }
    // Protection being off is tested first, since the texts after it all promise an automatic
    // action.
    if (!config.batteryProtect) {
        return "Critical battery (" + level + " — automatic sleep protection is off. Plug in now.";
    }
    if (!config.forceSleep) return "Critical battery (" + level + " — sleep will auto-restore to protect your data.";
    if (config.sleepGrace) return "Critical battery (" + level + " — 60 seconds to plug in before the Mac sleeps.";
    return "Critical battery (" + level + " — the Mac will sleep to protect your data.";
}

} // namespace qvn
