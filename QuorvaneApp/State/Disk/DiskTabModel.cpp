/*
 * Turns a system sample and the cleanup items into what the Disk tab shows. The only state used
 * here is confirming_, the id of the row awaiting confirmation; rows reads it and pressConfirm
 * clears it.
 */
#include "QuorvaneApp/State/Disk/DiskTabModel.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"
#include "QVNCore/Support/Text.hpp"

#include <algorithm>

namespace qvn {

std::optional<DiskUsageCard> DiskTabModel::usageCard(const std::optional<SampleSnapshot>& memory) {
    if (!memory || !memory->system.disk) return std::nullopt;
    const DiskUsage& disk = *memory->system.disk;
    return DiskUsageCard{uiKey("%1 GB free of %2 GB", {formatFixed(disk.freeGB, 0), formatFixed(disk.totalGB, 0)}),
                         uiKey("%1% used", {decimalText(disk.usedPct)}), disk.usedPct};
}

UIText DiskTabModel::waitingLine() { return uiKey("Waiting for the first system sample…"); }

// A share under 4 is drawn as 4, so 1% of a 200 track, which is 2, stays visible. The flag turns
// true from 90%.
UsageBarFill DiskTabModel::usageBarFill(std::int64_t usedPct, double trackWidth) {
    constexpr double kNarrowest = 4;
    const double share = trackWidth * static_cast<double>(usedPct) / 100.0;
    return {std::max(share, kNarrowest), usedPct >= 90};
}

bool DiskTabModel::lowSpace(const std::optional<SampleSnapshot>& memory) {
    if (!memory || !memory->system.disk) return false;
    const double ramGB = static_cast<double>(memory->system.totalRAMMB) / 1024.0;
    if (ramGB <= 0) return false;
    // With 16384 MB of RAM the limit is 16 × 0.8 = 12.8 GB, so 12 GB free is low and 13 is not.
    return memory->system.disk->freeGB < ramGB * 0.8;
}

std::optional<UIText> DiskTabModel::statusLine(const std::vector<CleanupItem>& items, bool scanning) {
    if (!items.empty()) return std::nullopt;
    return scanning ? uiKey("Scanning…") : uiKey("No candidates found.");
}

std::vector<DiskRow> DiskTabModel::rows(const std::vector<CleanupItem>& items, bool scanning) const {
    std::vector<DiskRow> rows;
    rows.reserve(items.size());
    for (const CleanupItem& item : items) {
        // cleanable is tested first, so an item that cannot be cleaned never offers a
        // confirmation, even if confirming_ holds its id.
        const DiskRowAction action = !item.cleanable              ? DiskRowAction::openOnly
                                     : confirming_ == item.id ? DiskRowAction::confirm
                                                              : DiskRowAction::remove;
        rows.push_back({item.id, item.name, item.path, item.size(),
                        uiKey("Show %1 in Finder", {item.name}), action, !scanning});
    }
    return rows;
}

// Deletes nothing itself: it ends the confirmation and hands the id back to the caller.
std::string DiskTabModel::pressConfirm(const std::string& id) {
    confirming_.reset();
    return id;
}

} // namespace qvn
