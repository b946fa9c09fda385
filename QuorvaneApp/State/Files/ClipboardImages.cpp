#include "QuorvaneApp/State/Files/ClipboardImages.hpp"

#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/FolderBelow.hpp"
#include "QVNCore/Support/HomeFolder.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/RemoveBelow.hpp"
#include "QVNCore/Support/Uuid.hpp"
#include "platform/HiddenFlag.hpp"

#include <exception>
#include <string>
#include <system_error>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// A screenshot pasted for an agent is nobody else's to read.
constexpr mode_t kFolderMode = 0700;
constexpr fs::perms kImageMode = fs::perms::owner_read | fs::perms::owner_write;

// The image folder, below the home folder.
fs::path imageFolderBelowHome() { return fs::path("Library") / "Caches" / QVN_BUNDLE_IDENTIFIER / "Clipboard"; }

bool isHidden(const fs::path& item) {
    return item.filename().string().starts_with('.') || platform::hasHiddenFlag(item);
}

// The item's modification time; `now` when it cannot be read, which keeps it.
std::chrono::system_clock::time_point modified(const fs::path& item, std::chrono::system_clock::time_point now) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(item, error);
    if (error) return now;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(fs::file_time_type::clock::to_sys(time));
}

} // namespace

// Every level below the home folder is opened, or made, with links refused:
// a link at any of them, ~/Library included, would carry the images and the
// pruning into whatever it points to, so the folder is not used then.
std::optional<fs::path> clipboardFolder() {
    const fs::path home = homeFolder();
    try {
        openFolderBelow(home, imageFolderBelowHome(), kFolderMode);
    } catch (const PathChanged& error) {
        logLine("[QVN] clipboard images off: " + std::string(error.what()) +
                "; nothing is saved or pruned through it");
        return std::nullopt;
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    return home / imageFolderBelowHome();
}

void pruneClipboardImages(std::chrono::system_clock::time_point now) {
    const auto folder = clipboardFolder();
    if (!folder) return;
    const auto cutOff = now - kClipboardImageLifetime;
    std::error_code listing;
    for (fs::directory_iterator item(*folder, listing), end; !listing && item != end; item.increment(listing)) {
        if (isHidden(item->path()) || modified(item->path(), now) >= cutOff) continue;
        // Walks down from the home folder refusing links, so a folder on the
        // way swapped for one meanwhile loses nothing through it.
        try {
            removeBelow(homeFolder(), imageFolderBelowHome() / item->path().filename());
        } catch (const std::exception&) {
        }
    }
}

std::optional<std::string> saveClipboardImage(const std::string& png) {
    if (png.empty()) return std::nullopt;
    const auto folder = clipboardFolder();
    if (!folder) return std::nullopt;
    try {
        const fs::path file = *folder / ("clipboard-" + Uuid::random().text() + ".png");
        writeFileAtomically(file, png, kImageMode);
        return file.string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace qvn
