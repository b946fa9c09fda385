/*
 * Builds the popover's whole description from one set of inputs, keeping no state, so the same
 * inputs and presets always lead through the same choices. popoverModel copies the plain values
 * and leaves the grid, the banners and the frozen block to the helpers above it. Ready-made texts
 * are wrapped with verbatim, while texts with a placeholder go through uiKey with their arguments.
 */
#include "QuorvaneApp/State/Popover/PopoverModel.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"

namespace qvn {
namespace {

UIText subtitle(SessionKind kind) {
    switch (kind) {
    case SessionKind::idle: return verbatim("Lid close sleeps normally");
    case SessionKind::timed: return verbatim("Sleep returns when the timer ends");
    case SessionKind::forever: return verbatim("Sleep is disabled until you restore it");
    }
    // Reached only by a value outside the three kinds, which gets a default subtitle.
    return {};
}

// The presets come first, in their given order, then Forever and Restore: three presets make five
// cells. A busy session disables them all.
std::vector<PopoverCell> cells(const PopoverInputs& inputs, const std::vector<SessionPreset>& presets) {
    const bool free = !inputs.sessionBusy;
    std::vector<PopoverCell> cells;
    for (const SessionPreset& preset : presets) {
        cells.push_back({verbatim(preset.label), PopoverAction::start, preset.seconds, free});
    }
    cells.push_back({uiKey("∞ Forever"), PopoverAction::startForever, 0, free});
    // Restore also needs an active session, so it stays disabled while idle even when nothing is
    // busy.
    cells.push_back({uiKey("Restore"), PopoverAction::restore, 0, free && inputs.snapshot.isActive()});
    return cells;
}

// The three checks are independent, so from none to three banners appear, in this order.
std::vector<PopoverBanner> banners(const PopoverInputs& inputs) {
    std::vector<PopoverBanner> banners;
    if (inputs.batteryWarning) banners.push_back({verbatim(*inputs.batteryWarning), Tone::warning, false});
    if (inputs.helperError) banners.push_back({verbatim("Helper: " + *inputs.helperError), Tone::error, false});
    if (inputs.banner) banners.push_back({verbatim(inputs.banner->text), inputs.banner->tone, true});
    return banners;
}

std::optional<FrozenBlock> frozenBlock(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    FrozenBlock block;
    block.count = uiKey("%1 frozen", {std::to_string(names.size())});
    // With six names, shown is 4 and the extra line counts 2; with exactly four there is no extra
    // line.
    const std::size_t shown = std::min(names.size(), kPopoverFrozenRows);
    block.names.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(shown));
    if (names.size() > kPopoverFrozenRows) {
        block.more = uiKey("+%1 more in Workload", {std::to_string(names.size() - kPopoverFrozenRows)});
    }
    block.hint = uiKey("Right-click the Quorvane Dock icon for the same list.");
    return block;
}

} // namespace

PopoverModel popoverModel(const PopoverInputs& inputs, const std::vector<SessionPreset>& presets) {
    PopoverModel model;
    model.active = inputs.snapshot.isActive();
    model.mascot = model.active ? "awake" : "sleeping";
    model.fallbackSymbol = model.active ? symbolName("moon.zzz.fill") : symbolName("moon.fill");
    model.fallbackColour = model.active ? palette::amber : palette::slate;
    model.title = verbatim(inputs.statusTitle);
    model.subtitle = subtitle(inputs.snapshot.kind);
    model.cells = cells(inputs, presets);
    model.banners = banners(inputs);
    model.keepDisplayAwake = inputs.keepDisplayAwake;
    model.lowPower = lowPowerState(inputs.lowPowerMode);
    model.frozen = frozenBlock(inputs.frozenNames);
    model.version = uiKey("v%1", {inputs.version});
    return model;
}

} // namespace qvn
