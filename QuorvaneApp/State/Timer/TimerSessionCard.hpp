#pragma once
// The Timer tab's frame and its session card: which layout a width gives,
// the presets with their selection, what each session control allows while
// a session action runs, and the banner of an unreachable helper. Sizes are
// points.

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

inline constexpr double kTimerWideWidth = 1000;
inline constexpr double kTimerSideBySideWidth = 520;
inline constexpr double kTimerSettingsWidth = 350;
inline constexpr double kTimerSettingsMaxWidth = 760;

struct TimerLayout {
    // The session card beside the settings column, else above it.
    bool wide = false;
    // The ring block beside the controls block, else above it.
    bool sideBySide = false;
    // The session card's least height in the narrow layout; 0 in the wide.
    double sessionCardMinHeight = 0;

    bool operator==(const TimerLayout&) const = default;
};

TimerLayout timerLayout(double width, double height);

struct PresetButton {
    UIText title;
    std::int64_t seconds = 0;
    // Marked with the checkmark and the amber outline.
    bool selected = false;

    bool operator==(const PresetButton&) const = default;
};

struct SessionCard {
    std::vector<PresetButton> presets;
    // Every session control is disabled while a session action runs.
    bool controlsEnabled = true;
    bool restoreEnabled = false;
    bool cancelLinkShown = false;

    bool operator==(const SessionCard&) const = default;
};

// `sessionBusy`: the "session" busy key is held.
SessionCard sessionCard(const SessionSnapshot& snapshot, bool sessionBusy);

std::optional<UIText> helperBanner(const std::optional<std::string>& helperError);

} // namespace qvn
