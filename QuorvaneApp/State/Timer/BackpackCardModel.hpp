#pragma once
// The Timer tab's Backpack Mode card: its status line and the edits its
// controls make. Each edit works on a copy of the settings taken at the
// click and returns the whole record to store.

#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/BackpackSettings.hpp"
#include "QVNCore/Workload/BackpackStatus.hpp"

#include <optional>

namespace qvn {

struct BackpackStatusLine {
    UIText text;
    // Orange while Backpack Mode acts, else teal dot and slate text.
    bool active = false;

    bool operator==(const BackpackStatusLine&) const = default;
};
BackpackStatusLine backpackStatusLine(const BackpackStatus& status, const BackpackSettings& settings);

// Beside "Advanced…".
UIText backpackSessionNote(bool sessionActive);

BackpackSettings withBackpackEnabled(BackpackSettings settings, bool enabled);
// Also clears both custom thresholds, so the intensity's own apply; the
// segmented control reports the selected segment's clicks too.
BackpackSettings withBackpackIntensity(BackpackSettings settings, BackpackIntensity intensity);

// Turning auto-pause on only asks; off stores at once.
enum class AutoPauseStep { ask, store };
AutoPauseStep autoPauseStep(bool wanted);
BackpackSettings withAutoPause(BackpackSettings settings, bool freezeApps);

// QVN_SMOKE_SHEET is exactly "backpack"; read each time the tab appears.
bool opensBackpackSheet(const EnvironmentLookup& variables);

} // namespace qvn
