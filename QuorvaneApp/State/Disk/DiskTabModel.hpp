#pragma once
// The Disk tab without the widgets: the usage card, its bar, the low-space
// warning, the status line, the rows with their action areas, the one row
// waiting for "Confirm" and the purge question. The tab reads the sample,
// the rows and the scanning flag afresh at every redraw and asks these
// functions what to show; the model keeps only the two confirmations, which
// live as long as the tab's content.

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Services/CleanupItem.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct DiskUsageCard {
    UIText freeLine;   // "413 GB free of 995 GB"
    UIText usedLine;   // "92% used"
    std::int64_t usedPct = 0;
    bool operator==(const DiskUsageCard&) const = default;
};

struct UsageBarFill {
    double width = 0;
    // Plain orange from 90 % on, else the accent gradient.
    bool orange = false;
    bool operator==(const UsageBarFill&) const = default;
};

// What a row offers after its size and Finder button.
enum class DiskRowAction { openOnly, remove, confirm };

struct DiskRow {
    std::string id;
    std::string name;
    std::string path;
    std::string size;
    UIText revealLabel; // "Show <name> in Finder"
    DiskRowAction action = DiskRowAction::openOnly;
    // "Delete" waits while a scan or a deletion runs; "Confirm" and its
    // cancel button never do.
    bool removeEnabled = true;
    bool operator==(const DiskRow&) const = default;
};

class DiskTabModel {
public:
    // Nothing without a sample or without disk figures: the card shows
    // waitingLine() instead.
    static std::optional<DiskUsageCard> usageCard(const std::optional<SampleSnapshot>& memory);
    static UIText waitingLine();
    // The fill of a track `trackWidth` wide: its share of the track, never
    // narrower than 4.
    static UsageBarFill usageBarFill(std::int64_t usedPct, double trackWidth);
    // Free space below 80 % of the installed memory, both of one sample; a
    // hibernation image may not fit. Never without figures or memory.
    static bool lowSpace(const std::optional<SampleSnapshot>& memory);
    // Only while the list is empty.
    static std::optional<UIText> statusLine(const std::vector<CleanupItem>& items, bool scanning);

    std::vector<DiskRow> rows(const std::vector<CleanupItem>& items, bool scanning) const;

    const std::optional<std::string>& confirming() const { return confirming_; }
    // Another row waiting for "Confirm" goes back to "Delete".
    void pressDelete(const std::string& id) { confirming_ = id; }
    void dismissConfirmation() { confirming_.reset(); }
    // Clears the confirmation first; the id to delete.
    std::string pressConfirm(const std::string& id);

    bool confirmPurge() const { return confirmPurge_; }
    void askPurge() { confirmPurge_ = true; }
    // However the question closes.
    void purgeQuestionClosed() { confirmPurge_ = false; }

private:
    std::optional<std::string> confirming_;
    bool confirmPurge_ = false;
};

} // namespace qvn
