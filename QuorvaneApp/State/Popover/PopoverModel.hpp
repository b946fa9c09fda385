#pragma once
// Everything the menu-bar popover shows, from the published fields: the
// mascot and titles, the session grid and its enabling, the banners in
// their order, the Low Power state, the frozen block and the version. The
// popover shows the status title, subtitles, preset labels, battery
// warning, helper error, result banner and names as they stand.

#include "QuorvaneApp/State/Banner.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/StatusMenuModel.hpp"
#include "QuorvaneApp/State/Timer/PowerProtection.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

inline constexpr double kPopoverWidth = 340;
// The frozen block lists this many names; the rest are counted.
inline constexpr std::size_t kPopoverFrozenRows = 4;

struct PopoverInputs {
    SessionSnapshot snapshot;
    bool sessionBusy = false;
    std::string statusTitle;
    std::optional<std::string> batteryWarning;
    std::optional<std::string> helperError;
    std::optional<Banner> banner;
    bool keepDisplayAwake = false;
    std::optional<bool> lowPowerMode;
    std::vector<std::string> frozenNames;
    std::string version;
};

enum class PopoverAction { start, startForever, restore };

struct PopoverCell {
    UIText title;
    PopoverAction action = PopoverAction::start;
    std::int64_t seconds = 0;  // for start
    bool enabled = true;

    bool operator==(const PopoverCell&) const = default;
};

struct PopoverBanner {
    UIText text;
    Tone tone = Tone::info;
    // Only the result banner goes away on a tap.
    bool dismissible = false;

    bool operator==(const PopoverBanner&) const = default;
};

struct FrozenBlock {
    UIText count;                    // "%1 frozen"
    std::vector<std::string> names;  // the first four, in order
    std::optional<UIText> more;      // "+%1 more in Workload"
    UIText hint;

    bool operator==(const FrozenBlock&) const = default;
};

struct PopoverModel {
    bool active = false;
    // The bundle's picture, and the symbol shown without it.
    std::string_view mascot;
    std::string_view fallbackSymbol;
    Srgb fallbackColour;
    UIText title;
    UIText subtitle;
    std::vector<PopoverCell> cells;
    std::vector<PopoverBanner> banners;
    bool keepDisplayAwake = false;
    LowPowerState lowPower;
    std::optional<FrozenBlock> frozen;
    UIText version;

    bool operator==(const PopoverModel&) const = default;
};

PopoverModel popoverModel(const PopoverInputs& inputs, const std::vector<SessionPreset>& presets);

} // namespace qvn
