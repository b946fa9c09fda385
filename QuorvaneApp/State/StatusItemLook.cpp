/*
 * Derives the status item's picture, title and tooltip afresh from the values passed in, so equal
 * inputs give an equal look.
 */
#include "QuorvaneApp/State/StatusItemLook.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"
#include "QVNCore/Support/Text.hpp"

namespace qvn {
namespace {

std::string titleOf(const SessionSnapshot& snapshot) {
    switch (snapshot.kind) {
    case SessionKind::idle:
        return "";
    case SessionKind::timed:
        // The leading space sets the time off from the picture beside it.
        return " " + formatDuration(snapshot.remaining);
    case SessionKind::forever:
        return " ∞";
    }
    // Reached only by a value outside the enumerators. Without a default label, a compiler can
    // warn when a new kind has no case.
    return "";
}

} // namespace

StatusItemLook statusItemLook(const SessionSnapshot& snapshot, std::string_view statusTitle,
                              const std::vector<std::string>& frozenNames, std::string_view displayName) {
    StatusItemLook look;
    look.picture = snapshot.isActive() ? StatusPicture::awake : StatusPicture::sleeping;
    look.title = titleOf(snapshot);
    look.tooltip = std::string(displayName) + " — " + std::string(statusTitle);
    // With nothing frozen the tooltip ends after the status title; otherwise the number of apps is
    // added, not their names.
    if (!frozenNames.empty()) {
        look.tooltip += " · " + decimalText(static_cast<std::int64_t>(frozenNames.size())) +
                        " frozen (right-click the Dock icon)";
    }
    return look;
}

UIText statusStripWindowTitle() { return uiKey("Keep-awake status"); }

std::string_view pictureFileName(StatusPicture picture) {
    return picture == StatusPicture::awake ? "awake.png" : "sleeping.png";
}

} // namespace qvn
