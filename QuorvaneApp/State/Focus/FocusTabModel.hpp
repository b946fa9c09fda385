#pragma once
// What the Focus tab shows for one Focus snapshot, without widgets: the
// session card at the time of a draw, the vault card, the lines around the
// app list, each row's mode control and the challenge and grace card.
// Titles, times, segment titles, tooltips and accessible labels are built
// here and shown as built; every other text is a key. Times are seconds
// since 1970.

#include "QuorvaneApp/State/Focus/FocusRows.hpp"
#include "QuorvaneApp/State/FocusSnapshot.hpp"
#include "QuorvaneApp/State/UIText.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

namespace FocusTab {

inline constexpr std::int64_t kGraceMinutesLow = 1;
inline constexpr std::int64_t kGraceMinutesHigh = 60;

// Active with no end, or before its end.
bool sessionRunning(const FocusSnapshot& focus, double now);
std::string statusTitle(bool running, std::size_t blocked, std::size_t hidden);
// "Until you stop it" without an end, else the whole seconds left (rounded
// up, never below zero) and " left".
std::string remainingText(double now, std::optional<double> end);
// At least 1, else whole minutes rounded down.
std::int64_t graceMinutes(std::int64_t graceSeconds);

} // namespace FocusTab

struct FocusPreset {
    UIText title;
    // None: until stopped.
    std::optional<std::int64_t> minutes;

    bool operator==(const FocusPreset&) const = default;
};

struct FocusSessionCard {
    // The dot and the title's teal; slate otherwise.
    bool active = false;
    std::string statusTitle;
    bool running = false;
    // While running.
    std::string remaining;
    UIText counts;
    // While not running.
    bool sessionEnded = false;
    bool nothingManaged = false;
    std::vector<FocusPreset> presets;

    bool operator==(const FocusSessionCard&) const = default;
};

struct FocusModeSegment {
    FocusAppMode mode = FocusAppMode::off;
    std::string title;
    bool selected = false;
    bool enabled = true;
    std::string tooltip;
    std::string accessibleLabel;

    bool operator==(const FocusModeSegment&) const = default;
};

// Three segments, then a fourth (Vault) or a note in its place.
struct FocusModeControl {
    std::vector<FocusModeSegment> segments;
    std::optional<UIText> note;
    // The note in orange ("Vault unavailable"), else slate.
    bool noteWarns = false;

    bool operator==(const FocusModeControl&) const = default;
};

struct FocusVaultLine {
    std::string bundleId;
    std::string name;
    std::string originalPath;

    bool operator==(const FocusVaultLine&) const = default;
};

struct FocusVaultCard {
    std::vector<FocusVaultLine> entries;
    bool restoreEnabled = true;

    bool operator==(const FocusVaultCard&) const = default;
};

class FocusTabModel {
public:
    explicit FocusTabModel(FocusSnapshot focus) : focus_(std::move(focus)) {}

    const FocusSnapshot& focus() const { return focus_; }
    bool running(double now) const { return FocusTab::sessionRunning(focus_, now); }
    std::size_t blocked() const { return focus_.blockedBundleIds.size(); }
    std::size_t hidden() const { return focus_.hiddenBundleIds.size(); }
    bool active(double now) const { return blocked() + hidden() > 0 || running(now); }

    std::optional<std::string> warningBanner() const { return focus_.loadWarning; }
    std::optional<std::string> errorBanner() const { return focus_.lastError; }
    FocusSessionCard sessionCard(double now) const;
    // None without entries.
    std::optional<FocusVaultCard> vaultCard() const;
    std::int64_t graceMinutes() const { return FocusTab::graceMinutes(focus_.graceSeconds); }

    // "Scanning installed apps…" while the installed list is empty.
    static std::optional<UIText> scanningLine(bool installedEmpty);
    // "No apps match." when apps are installed but no row is left.
    static std::optional<UIText> noMatchLine(bool rowsEmpty, bool installedEmpty);

    FocusModeControl modeControl(const FocusTab::AppRow& row) const;
    // "running" or a dash; teal when running.
    static UIText statusCell(const FocusTab::AppRow& row);

    static UIText sessionTitle() { return uiKey("Session"); }
    static UIText endedNotice() { return uiKey("The timed session has ended."); }
    static UIText idleHint();
    static UIText unmanagedHint();
    static UIText stopLabel() { return uiKey("Stop Session"); }
    static UIText stopTooltip() { return uiKey("Stops the timer. Blocked apps stay blocked."); }
    static UIText explanation();
    static UIText searchPlaceholder() { return uiKey("Search apps or bundle IDs"); }
    static UIText rescanLabel() { return uiKey("Rescan installed apps"); }
    static std::vector<UIText> headerTitles() { return {uiKey("App"), uiKey("Status"), uiKey("Mode")}; }
    static UIText vaultTitle() { return uiKey("Vault"); }
    static UIText restoreLabel() { return uiKey("Restore…"); }
    static UIText vaultFootnote();
    static UIText challengeCardTitle() { return uiKey("Challenge & grace"); }
    static UIText challengeLabel() { return uiKey("Challenge"); }
    static std::vector<FocusChallenge> challengeOptions() {
        return {FocusChallenge::math, FocusChallenge::wait, FocusChallenge::type};
    }
    // The raw value with its first letter capitalised.
    static UIText challengeCaption(FocusChallenge challenge);
    static UIText graceRowLabel() { return uiKey("Grace after passing"); }
    static UIText graceLabel(std::int64_t minutes);
    static UIText graceFootnote();
    static UIText footer() { return uiKey("Friction, not a lock. Blocking works while Quorvane is running."); }
    // The vault confirmation for the pending row, if any.
    static UIText vaultQuestion(const std::optional<FocusTab::AppRow>& pending);
    static UIText vaultMessage(const std::optional<FocusTab::AppRow>& pending);
    static UIText vaultConfirm(const std::optional<FocusTab::AppRow>& pending);

private:
    FocusSnapshot focus_;
};

} // namespace qvn
