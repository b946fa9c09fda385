#include "QuorvaneApp/State/Files/ClipboardImages.hpp"

#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/HomeFolder.hpp"
#include "QVNCore/Support/Uuid.hpp"
#include "platform/HiddenFlag.hpp"

#include <exception>
#include <system_error>

namespace qvn {
namespace {

namespace fs = std::filesystem;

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

std::optional<fs::path> clipboardFolder() {
    const fs::path folder = homeFolder() / "Library" / "Caches" / QVN_BUNDLE_IDENTIFIER / "Clipboard";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) return std::nullopt;
    return folder;
}

void pruneClipboardImages(std::chrono::system_clock::time_point now) {
    const auto folder = clipboardFolder();
    if (!folder) return;
    const auto cutOff = now - kClipboardImageLifetime;
    std::error_code listing;
    for (fs::directory_iterator item(*folder, listing), end; !listing && item != end; item.increment(listing)) {
        if (isHidden(item->path()) || modified(item->path(), now) >= cutOff) continue;
        std::error_code ignored;
        fs::remove_all(item->path(), ignored);
    }
}

std::optional<std::string> saveClipboardImage(const std::string& png) {
    if (png.empty()) return std::nullopt;
    const auto folder = clipboardFolder();
    if (!folder) return std::nullopt;
    try {
        const fs::path file = *folder / ("clipboard-" + Uuid::random().text() + ".png");
        writeFileAtomically(file, png);
        return file.string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace qvn
