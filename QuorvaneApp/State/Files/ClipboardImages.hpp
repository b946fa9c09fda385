#pragma once
// Images pasted for an agent, kept as PNG files so that they too can be
// handed over by path: the folder Clipboard in the app's caches folder
// (Library/Caches/<bundle identifier> in the home folder). A file lives there
// until a clipboard read finds it older than seven days. The images are 0600
// and the folders made for them 0700; a link at any folder on the way below
// the home folder leaves the images off (one log line each time) rather than
// writing or pruning through it. Nothing here fails: a step that cannot be
// done gives nothing.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace qvn {

inline constexpr std::chrono::seconds kClipboardImageLifetime{7 * 24 * 60 * 60};

// The folder, created with its missing parents; nothing when it cannot be
// or when a folder on the way below the home folder is a link.
std::optional<std::filesystem::path> clipboardFolder();

// Removes the items of the folder last modified before `now` less the
// lifetime. Hidden items (a leading dot or the hidden flag) stay, and so does
// an item whose date cannot be read; a removal that fails is passed over.
void pruneClipboardImages(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Writes `png` whole as "clipboard-<UUID>.png" in the folder; its path, or
// nothing when there are no bytes or the folder or the file cannot be made.
std::optional<std::string> saveClipboardImage(const std::string& png);

} // namespace qvn
