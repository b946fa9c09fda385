/*
 * Builds the list of installed applications from the bundles on disk and caches it in the store.
 * refresh runs scan off the main thread; scan walks the folders in order and has readBundle turn
 * each bundle into an entry. The store itself is touched only after that, once the result is back.
 */
#include "QuorvaneApp/State/InstalledAppsStore.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Support/HomeFolder.hpp"
#include "QVNCore/Support/NaturalCompare.hpp"
#include "QVNCore/Support/UnicodeText.hpp"
#include "platform/PathMapping.hpp"
#include "platform/PropertyList.hpp"

#include <algorithm>
#include <map>
#include <system_error>

namespace qvn {
namespace {

namespace fs = std::filesystem;

struct AppFolder {
    fs::path path;
    bool isSystem;
};

// The order matters: scan keeps the first bundle of an identifier, so a copy in /Applications wins
// over one in /System/Applications. Paths the mapping refuses are left out.
std::vector<AppFolder> appFolders() {
    const platform::PathMapping mapping = platform::PathMapping::current();
    std::vector<AppFolder> folders;
    const auto mapped = [&](std::string_view macPath, bool isSystem) {
        const platform::MappedPath place = mapping.map(macPath);
        if (place.route != platform::PathRoute::refused) folders.push_back({place.local, isSystem});
    };
    mapped("/Applications", false);
    mapped("/Applications/Utilities", false);
    folders.push_back({homeFolder() / "Applications", false});
    mapped("/System/Applications", true);
    mapped("/System/Applications/Utilities", true);
    return folders;
}

// Null both when the key is missing and when its value is not text.
const std::string* textEntry(const platform::PropertyList& info, std::string_view key) {
    const platform::PropertyList* entry = info.find(key);
    return entry == nullptr ? nullptr : entry->as<std::string>();
}

// The extension matches in any case, so "Notes.APP" counts. The error code keeps a failed
// directory check from throwing; such an entry is passed over.
bool isAppBundle(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') return false;
    if (lowercased(entry.path().extension().string()) != ".app") return false;
    std::error_code error;
    return entry.is_directory(error) && !error;
}

} // namespace

std::optional<InstalledApp> InstalledAppsStore::readBundle(const fs::path& bundle, bool isSystem) {
    const std::optional<platform::PropertyList> info = platform::readPropertyList(bundle / "Contents" / "Info.plist");
    if (!info || info->as<platform::PropertyList::Dictionary>() == nullptr) return std::nullopt;
    const std::string* identifier = textEntry(*info, "CFBundleIdentifier");
    if (identifier == nullptr || identifier->empty()) return std::nullopt;
    // The file name without its extension stands in when the bundle gives neither name:
    // "Notes.app" becomes "Notes".
    std::string name = bundle.stem().string();
    if (const std::string* displayName = textEntry(*info, "CFBundleDisplayName")) {
        name = *displayName;
    } else if (const std::string* bundleName = textEntry(*info, "CFBundleName")) {
        name = *bundleName;
    }
    return InstalledApp{*identifier, name, bundle.string(), isSystem || identifier->starts_with("com.apple.")};
}

std::vector<InstalledApp> InstalledAppsStore::scan() {
    std::map<std::string, InstalledApp> byIdentifier;
    for (const AppFolder& folder : appFolders()) {
        std::error_code error;
        fs::directory_iterator entries(folder.path, error);
        // A folder that is missing or cannot be opened is skipped, and the rest are still scanned.
        if (error) continue;
        for (const fs::directory_entry& entry : entries) {
            if (!isAppBundle(entry)) continue;
            if (auto app = readBundle(entry.path(), folder.isSystem)) byIdentifier.try_emplace(app->bundleId, *app);
        }
    }
    std::vector<InstalledApp> apps;
    for (auto& [identifier, app] : byIdentifier) apps.push_back(std::move(app));
    // The map hands the apps over in identifier order, and the stable sort keeps that order among
    // equal names.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp& a, const InstalledApp& b) { return naturalLess(a.name, b.name); });
    return apps;
}

Task<std::vector<InstalledApp>> InstalledAppsStore::refresh() {
    return refreshFor(lifetime_.ref(*this), executor_);
}

// Static, with a lifetime reference in place of this, because the store may end while the scan
// runs. The caller gets the list even then; only the cache update is dropped.
Task<std::vector<InstalledApp>> InstalledAppsStore::refreshFor(LifetimeRef<InstalledAppsStore> self,
                                                               MainExecutor& executor) {
    std::vector<InstalledApp> apps = co_await offMain(executor, [] { return scan(); });
    if (const auto store = self.lock()) store->cache_ = apps;
    co_return apps;
}

} // namespace qvn
