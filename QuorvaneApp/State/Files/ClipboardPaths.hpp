#pragma once
// What the user has on the clipboard, as absolute paths for an agent, and a
// list of paths put back on it as text, one per line.

#include "QuorvaneApp/State/Files/Pasteboard.hpp"

#include <chrono>
#include <string>
#include <vector>

namespace qvn {

// Each list keeps the order its paths were found in, each path once; at most
// one list holds anything.
struct ClipboardPaths {
    // Files and folders copied as file references.
    std::vector<std::string> files;
    // Pasted images, saved as PNG files.
    std::vector<std::string> images;
    // Existing items named in pasted text.
    std::vector<std::string> textPaths;

    // The three lists in that order.
    std::vector<std::string> joined() const;

    bool operator==(const ClipboardPaths&) const = default;
};

// Prunes old saved images first (as of `now`). File references win; without
// them images are saved (image objects, else PNG or TIFF data); without
// either the text is read. Never fails: what cannot be read or saved gives
// nothing.
ClipboardPaths readClipboardPaths(Pasteboard& pasteboard,
                                  std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The paths trimmed, blank ones dropped and repeats kept, joined by "\n"
// without a trailing one, as the pasteboard's only content. False, with the
// pasteboard left alone, when none is left; else whether it took the text.
bool copyPathsToClipboard(Pasteboard& pasteboard, const std::vector<std::string>& paths);

// The entries that are not blank once trimmed, trimmed.
std::vector<std::string> nonBlankPaths(const std::vector<std::string>& paths);

} // namespace qvn
