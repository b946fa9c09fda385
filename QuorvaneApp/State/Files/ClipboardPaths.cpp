/*
 * Turns the pasteboard into paths by trying file references, images and text in turn, and stops at
 * the first source that yields something. Images become paths only by being saved to disk, so
 * reading the clipboard can write files. In the other direction, paths are trimmed and filtered
 * before they replace the pasteboard's content as one text.
 */
#include "QuorvaneApp/State/Files/ClipboardPaths.hpp"

#include "QuorvaneApp/State/Files/ClipboardImages.hpp"
#include "QVNCore/Services/FilePathText.hpp"
#include "QVNCore/Support/StandardizedPath.hpp"
#include "QVNCore/Support/Text.hpp"

#include <filesystem>
#include <system_error>

namespace qvn {
namespace {

std::vector<std::string> savedImages(const Pasteboard& pasteboard) {
    std::vector<std::string> saved;
    for (const std::string& png : pasteboard.imageObjects()) {
        if (auto path = saveClipboardImage(png)) saved.push_back(std::move(*path));
    }
    // The single image data is tried when no image object was saved, whether there were none or
    // each save failed.
    if (saved.empty()) {
        if (const auto png = pasteboard.imageData()) {
            if (auto path = saveClipboardImage(*png)) saved.push_back(std::move(*path));
        }
    }
    return standardizedUniquePaths(saved);
}

// The error_code overload gives false instead of throwing when the path cannot be examined.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // A newline goes in once the text has content, which separates lines correctly because
        // nonBlankPaths has already dropped the empty ones.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

} // namespace

std::vector<std::string> ClipboardPaths::joined() const {
    std::vector<std::string> all = files;
    all.insert(all.end(), images.begin(), images.end());
    all.insert(all.end(), textPaths.begin(), textPaths.end());
    return all;
}

ClipboardPaths readClipboardPaths(Pasteboard& pasteboard, std::chrono::system_clock::time_point now) {
    // Pruning comes before the early returns, so it runs at each read, even one that finds only
    // files.
    pruneClipboardImages(now);
    ClipboardPaths found;
    found.files = standardizedUniquePaths(pasteboard.fileURLPaths());
    if (!found.files.empty()) return found;
    found.images = savedImages(pasteboard);
    if (!found.images.empty()) return found;
    if (const auto text = pasteboard.plainText()) found.textPaths = FilePathText::paths(*text, exists);
    return found;
}

std::vector<std::string> nonBlankPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        std::string trimmed = trimWhitespaceAndNewlines(path);
        if (!trimmed.empty()) kept.push_back(std::move(trimmed));
    }
    return kept;
}

bool copyPathsToClipboard(Pasteboard& pasteboard, const std::vector<std::string>& paths) {
    const std::vector<std::string> kept = nonBlankPaths(paths);
    if (kept.empty()) return false;
    return pasteboard.replaceWithPlainText(joinedLines(kept));
}

} // namespace qvn
