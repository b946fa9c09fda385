/*
 * Moves application bundles into a vault folder and back, and keeps a manifest of what was moved.
 * load() reads the manifest and squares it with what is on disk. vault() and restore() run their
 * checks first, save the entry with a pending mark, move the bundle and save again; a failure
 * along the way undoes the move and the change to the list. They share entries_, the list in
 * memory, and manifestSynchronized_, which says whether that list stands for the file: while it is
 * false, save() refuses to replace an existing manifest.
 */
#include "QVNCore/Services/AppVault.hpp"

#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/Folders.hpp"
#include "QVNCore/Support/HomeFolder.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/MoveItem.hpp"
#include "QVNCore/Support/SetAside.hpp"
#include "QVNCore/Support/StandardizedPath.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "platform/HiddenFlag.hpp"
#include "platform/PathMapping.hpp"
#include "platform/PropertyList.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// With ".app" added, the longest name in the vault is 204 bytes, within the 255 that common file
// systems allow.
constexpr std::size_t kMaximumBundleIdLength = 200;
constexpr std::string_view kVendorPrefix = "com.apple.";
constexpr std::string_view kSystemApplications = "/System/Applications";

// The standardised path with every link resolved; the part that does not
// exist yet is kept as written.
std::string realPath(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(standardizedPath(path), error);
    // When resolving fails, for instance on a loop of links, the path is used unresolved.
    return error ? standardizedPath(path) : standardizedPath(resolved.string());
}

// For an item that may not exist yet: its folder's real path and its name.
std::string realDestinationPath(const std::string& standardized) {
    const fs::path path(standardized);
    // The root folder has no last name to split off.
    if (!path.has_relative_path()) return standardized;
    // Only the parent is resolved. If /a/Apps is a link to /b, /a/Apps/X.app becomes /b/X.app,
    // even when X.app is itself a link.
    return standardizedPath((fs::path(realPath(path.parent_path().string())) / path.filename()).string());
}

// The slash must follow the folder's name, so /System/Applications/X.app matches and
// /System/ApplicationsOld does not.
bool isAtOrUnder(const std::string& path, std::string_view folder) {
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// An item of any kind, a link that leads nowhere included.
bool itemExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

bool hasAppExtension(const std::string& standardized) {
    return lowercased(fs::path(standardized).extension().string()) == ".app";
}

// Whether a folder between `root` and the bundle at `path` is itself a bundle.
bool liesInsideAnotherBundle(const std::string& root, const std::string& path) {
    const fs::path remainder = fs::path(path).lexically_relative(root);
    // Dropping the bundle's own name keeps it from matching itself. For root /Applications and
    // /Applications/A.app/Contents/B.app the folders left are A.app and Contents, and A.app makes
    // the answer true.
    const fs::path folders = remainder.parent_path();
    return std::any_of(folders.begin(), folders.end(),
                       [](const fs::path& folder) { return lowercased(folder.string()).ends_with(".app"); });
}

// A root of "/" already ends in a slash; adding another would give "//", which no standardised
// path starts with.
std::string prefixOf(const std::string& root) { return root.ends_with('/') ? root : root + "/"; }

// For the undo steps in vault() and restore(): a file system error there must not replace the
// error that is about to be rethrown. Other exceptions still pass through.
void ignoreFailure(const std::function<void()>& step) {
    try {
        step();
    } catch (const fs::filesystem_error&) {
    }
}

// The caller names the app; the bundle must agree, so that no caller can
// move a vendor app or file a bundle under another app's name.
void checkBundleIdentity(const std::string& bundleId, const std::string& bundlePath) {
    const auto info = platform::readPropertyList(fs::path(bundlePath) / "Contents" / "Info.plist");
    const platform::PropertyList* member = info ? info->find("CFBundleIdentifier") : nullptr;
    const std::string* identifier = member != nullptr ? member->as<std::string>() : nullptr;
    // Tested before the comparison, so a vendor bundle named with some other identifier is
    // reported as a system app and not as a mismatch.
    if (identifier != nullptr && identifier->starts_with(kVendorPrefix)) throw VaultError(VaultEligibility::systemApp);
    // An unreadable property list, a missing key and a value that is not a string all leave the
    // pointer null and are refused like a wrong identifier.
    if (identifier == nullptr || *identifier != bundleId) throw VaultError(VaultError::Kind::invalidBundleId, bundleId);
}

// The bundle's own name for itself, else the identifier.
std::string bundleDisplayName(const std::string& bundlePath, const std::string& bundleId) {
    const auto info = platform::readPropertyList(fs::path(bundlePath) / "Contents" / "Info.plist");
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        const platform::PropertyList* member = info ? info->find(key) : nullptr;
        const std::string* name = member != nullptr ? member->as<std::string>() : nullptr;
        // The name becomes a single path component in listUnlistedBundles(), so one with a slash
        // is passed over for the next key.
        if (name != nullptr && !name->empty() && name->find('/') == std::string::npos) return *name;
    }
    return bundleId;
}

} // namespace

std::vector<fs::path> AppVault::defaultApplicationRoots() {
    std::vector<fs::path> roots;
    const platform::MappedPath applications = platform::PathMapping::current().map("/Applications");
    if (applications.route != platform::PathRoute::refused) roots.push_back(applications.local);
    roots.push_back(homeFolder() / "Applications");
    return roots;
}

// The identifier becomes a file name in the vault, hence no slash or space. The rule for the last
// character also refuses "." and "..", which the set of allowed characters alone would let
// through.
bool AppVault::isUsableBundleId(std::string_view bundleId) {
    const auto isAlphanumeric = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (bundleId.empty() || bundleId.size() > kMaximumBundleIdLength) return false;
    const bool allowed = std::all_of(bundleId.begin(), bundleId.end(), [&](char c) {
        return isAlphanumeric(c) || c == '.' || c == '-' || c == '_';
    });
    return allowed && isAlphanumeric(bundleId.back());
}

AppVault::AppVault(StateLocation manifestURL, fs::path vaultDir, const std::vector<fs::path>& applicationRoots, Clock now)
    : manifestURL_(std::move(manifestURL)), vaultDir_(std::move(vaultDir)),
      now_(now ? std::move(now) : Clock(currentSecondsSince1970)) {
    // Stored resolved, because containingRoot() is given resolved paths and compares plain text.
    for (const fs::path& root : applicationRoots) applicationRoots_.push_back(realPath(root.string()));
    // The system's own apps, as written and where this machine keeps them.
    systemApplicationFolders_.emplace_back(kSystemApplications);
    const platform::MappedPath mapped = platform::PathMapping::current().map(kSystemApplications);
    if (mapped.route != platform::PathRoute::refused) {
        systemApplicationFolders_.push_back(standardizedPath(mapped.local.string()));
        systemApplicationFolders_.push_back(realPath(mapped.local.string()));
    }
}

void AppVault::load() {
    std::vector<VaultEntry> loaded;
    if (const auto bytes = readStoreFile(manifestURL_, "vault manifest")) {
        // Decoded into a local list first, so a manifest that fails to parse leaves entries_ and
        // the flag as they were.
        loaded = decodeVaultManifest(parseJson(*bytes));
    }
    entries_ = std::move(loaded);
    // Must be set before reconciling: save() would otherwise refuse to write over the manifest
    // just read.
    manifestSynchronized_ = true;
    if (reconcile()) saveQuietly();
}

// After a crash mid-move, or a bundle removed by hand: each bundle ends in
// at most one place and is listed exactly when it is in the vault. Entries
// that point elsewhere than the vault's own place for their app are left
// for restore() to refuse.
bool AppVault::reconcile() {
    bool changed = false;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        const bool pending = entry->pending != VaultMove::none;
        entry->pending = VaultMove::none;
        // Clearing a pending mark is a change in itself and has to reach the file, even when the
        // entry stays.
        changed = changed || pending;
        if (standardizedPath(entry->vaultPath) != destinationFor(entry->bundleId)) {
            ++entry;
            continue;
        }
        const bool inVault = itemExists(entry->vaultPath);
        const bool atHome = !entry->originalPath.empty() && itemExists(entry->originalPath);
        // Both places hold it only when a move across file systems stopped
        // between its copy and the removal of the original.
        const bool halfMoved = pending && inVault && atHome;
        if (halfMoved) {
            std::error_code ignored;
            fs::remove_all(entry->vaultPath, ignored);
        }
        // A bundle found only at its original place never left it, was put back by hand, or came
        // back in a restore whose last save was lost. The hidden flag is cleared because the
        // interruption may have come between the move and that step.
        if (halfMoved || (atHome && !inVault)) {
            platform::setHiddenFlag(entry->originalPath, false);
            entry = entries_.erase(entry);
            changed = true;
            continue;
        }
        if (!inVault && !atHome) {
            logLine("[QVN] vault: " + entry->name + " (" + entry->bundleId + ") is neither in the vault nor at " +
                    (entry->originalPath.empty() ? std::string("its original place") : entry->originalPath) +
                    "; it is no longer listed");
            entry = entries_.erase(entry);
            changed = true;
            continue;
        }
        // What remains is in the vault, possibly with another copy at the original place but no
        // pending mark. Such an entry stays listed, and restore() refuses it while that place is
        // occupied. The flag is set again in case a crash came before it.
        if (inVault) platform::setHiddenFlag(entry->vaultPath, true);
        ++entry;
    }
    // The call stands first so that it runs even when changed is already true.
    return listUnlistedBundles() || changed;
}

// A bundle in the vault that no entry lists is listed again, to go back to
// the first application folder under its own name.
bool AppVault::listUnlistedBundles() {
    std::error_code error;
    bool changed = false;
    // If the vault folder does not exist or cannot be opened, the error makes this an empty range
    // and nothing is listed.
    for (const fs::directory_entry& item : fs::directory_iterator(vaultDir_, error)) {
        const std::string path = standardizedPath(item.path().string());
        const std::string bundleId = item.path().stem().string();
        const bool listed = std::any_of(entries_.begin(), entries_.end(), [&](const VaultEntry& entry) {
            return standardizedPath(entry.vaultPath) == path;
        });
        // The item must sit exactly where vault() would put it. For com.example.a.APP the
        // extension passes, but the expected path ends in com.example.a.app, so it is skipped.
        if (listed || !hasAppExtension(path) || !isUsableBundleId(bundleId) || path != destinationFor(bundleId)) {
            continue;
        }
        const std::string name = bundleDisplayName(path, bundleId);
        // Without application roots the home stays empty, and restore() then refuses the entry as
        // outside the applications folders.
        const std::string home =
            applicationRoots_.empty() ? std::string() : standardizedPath(applicationRoots_.front() + "/" + name + ".app");
        entries_.push_back({bundleId, name, home, path, now_()});
        platform::setHiddenFlag(path, true);
        changed = true;
    }
    return changed;
}

void AppVault::save() {
    // Writing a list that was never loaded would lose the entries in the file. Where no manifest
    // exists there is nothing to lose, and the first save makes the list and the file agree.
    if (!manifestSynchronized_ && manifestExists()) {
        throw VaultError(VaultError::Kind::manifestNotLoaded, manifestURL_.string());
    }
    saveStateFile(manifestURL_, toPrettyJson(encodeVaultManifest(entries_)));
    manifestSynchronized_ = true;
}

VaultEligibility AppVault::eligibility(const std::string& bundleId, const std::string& bundlePath) const {
    if (bundlePath.empty()) return VaultEligibility::missing;
    const std::string standardized = standardizedPath(bundlePath);
    const std::string real = realPath(standardized);
    // Both forms count: a link in an application folder may lead to a system app. This comes
    // before the existence test, so a system path is reported as such even when nothing is there.
    if (bundleId.starts_with(kVendorPrefix) || isSystemAppPath(standardized) || isSystemAppPath(real)) {
        return VaultEligibility::systemApp;
    }
    std::error_code error;
    const fs::file_status status = fs::status(real, error);
    if (!fs::exists(status)) return VaultEligibility::missing;
    if (!fs::is_directory(status) || !hasAppExtension(standardized)) return VaultEligibility::outsideApplications;
    // Judged by the resolved path, so a link in an application folder whose target lies outside
    // all the roots is refused.
    const std::string* root = containingRoot(real);
    if (root == nullptr || liesInsideAnotherBundle(*root, real)) return VaultEligibility::outsideApplications;
    return VaultEligibility::eligible;
}

// Changes nothing, so it can be called ahead of vault(), which runs it again itself. The checks on
// the identifier and the list come before those that read the bundle.
void AppVault::preflightVault(const std::string& bundleId, const std::string& bundlePath) const {
    if (!isUsableBundleId(bundleId)) throw VaultError(VaultError::Kind::invalidBundleId, bundleId);
    if (!manifestSynchronized_ && manifestExists()) {
        throw VaultError(VaultError::Kind::manifestNotLoaded, manifestURL_.string());
    }
    const bool vaulted = std::any_of(entries_.begin(), entries_.end(),
                                     [&](const VaultEntry& entry) { return entry.bundleId == bundleId; });
    if (vaulted) throw VaultError(VaultError::Kind::alreadyVaulted, bundleId);
    // An empty path is handed on as it is, so that eligibility() reports it as missing.
    const std::string source = bundlePath.empty() ? bundlePath : standardizedPath(bundlePath);
    if (const VaultEligibility verdict = eligibility(bundleId, source); verdict != VaultEligibility::eligible) {
        throw VaultError(verdict);
    }
    checkBundleIdentity(bundleId, source);
    const std::string destination = destinationFor(bundleId);
    if (itemExists(destination)) throw VaultError(VaultError::Kind::destinationOccupied, destination);
}

// The move is recorded before it starts and confirmed after it ends, so a
// crash at any point leaves a manifest that load() can bring in line.
VaultEntry AppVault::vault(const std::string& bundleId, const std::string& name, const std::string& bundlePath) {
    requireFolderInPlace();
    const std::string source = bundlePath.empty() ? bundlePath : standardizedPath(bundlePath);
    preflightVault(bundleId, source);
    const std::string destination = destinationFor(bundleId);
    // The vault folder is created open to its owner only.
    if (const std::error_code error = createFolders(vaultDir_, 0700)) {
        throw fs::filesystem_error("Could not create the folder", vaultDir_, error);
    }
    entries_.push_back({bundleId, name, source, destination, now_(), VaultMove::vaulting});
    bool moved = false;
    try {
        // Puts the pending mark on disk before the bundle moves; reconcile() needs it to tell an
        // interrupted move from a second copy installed later.
        save();
        moveItem(source, destination);
        moved = true;
        platform::setHiddenFlag(destination, true);
        entries_.back().pending = VaultMove::none;
        save();
    } catch (...) {
        // The new entry is still the last one, as nothing else is appended after it. The bundle is
        // moved back only if the move had finished.
        entries_.pop_back();
        if (moved) {
            ignoreFailure([&] { moveItem(destination, source); });
            platform::setHiddenFlag(source, false);
        }
        saveQuietly();
        throw;
    }
    return entries_.back();
}

fs::path AppVault::restore(const std::string& bundleId) {
    requireFolderInPlace();
    if (!isUsableBundleId(bundleId)) throw VaultError(VaultError::Kind::invalidBundleId, bundleId);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const VaultEntry& entry) { return entry.bundleId == bundleId; });
    if (found == entries_.end()) throw VaultError(VaultError::Kind::notVaulted, bundleId);
    // A copy, because both erasing the entry and rolling back change the list that found points
    // into.
    const VaultEntry restored = *found;
    const std::string vaulted = standardizedPath(restored.vaultPath);
    // The path comes from the manifest; one that is not the vault's own place for this app is
    // refused, so nothing else gets moved.
    if (vaulted != destinationFor(bundleId)) throw VaultError(VaultError::Kind::invalidVaultPath, restored.vaultPath);
    if (!itemExists(vaulted)) throw VaultError(VaultError::Kind::vaultedBundleMissing, restored.vaultPath);
    if (restored.originalPath.empty()) throw VaultError(VaultEligibility::outsideApplications);

    const std::string original = standardizedPath(restored.originalPath);
    // The bundle is not there yet, so only its folder can be resolved.
    const std::string realDestination = realDestinationPath(original);
    // The rules of eligibility() are applied again to the destination, since it is read from the
    // manifest and links in its path may have changed since the bundle was vaulted.
    if (bundleId.starts_with(kVendorPrefix) || isSystemAppPath(original) || isSystemAppPath(realDestination)) {
        throw VaultError(VaultEligibility::systemApp);
    }
    const std::string* root = containingRoot(realDestination);
    if (root == nullptr || !hasAppExtension(original) || liesInsideAnotherBundle(*root, realDestination)) {
        throw VaultError(VaultEligibility::outsideApplications);
    }
    if (itemExists(original)) throw VaultError(VaultError::Kind::originalPathOccupied, restored.originalPath);

    // Taken before the pending mark is set, so the rollback brings back the entry unmarked.
    const std::vector<VaultEntry> before = entries_;
    found->pending = VaultMove::restoring;
    bool moved = false;
    try {
        save();
        // The original folder may have been removed while the bundle was in the vault.
        fs::create_directories(fs::path(original).parent_path());
        moveItem(vaulted, original);
        moved = true;
        platform::setHiddenFlag(original, false);
        // The entry goes only after the move. If a crash prevents the save below, load() finds the
        // bundle only at its original place and drops the entry then.
        std::erase_if(entries_, [&](const VaultEntry& entry) { return entry.bundleId == bundleId; });
        save();
    } catch (...) {
        if (moved) {
            ignoreFailure([&] { moveItem(original, vaulted); });
            platform::setHiddenFlag(vaulted, true);
        }
        entries_ = before;
        saveQuietly();
        throw;
    }
    return original;
}

// Moved, its vault is no longer where the manifest says; replaced, the vault
// at the path is another folder's; removed, a vault there would make the
// folder again.
void AppVault::requireFolderInPlace() const {
    const HeldFolder* held = manifestURL_.heldFolder();
    // A location without a held folder has nothing to compare and passes.
    if (held != nullptr && !held->atItsPath()) throw VaultError(VaultError::Kind::folderMoved, held->path().string());
}

bool AppVault::manifestExists() const {
    const platform::FileAt manifest = manifestURL_.at();
    struct stat status {};
    // Looked up relative to the folder's descriptor, without following a link, so a manifest that
    // is a dangling link still counts as existing.
    return ::fstatat(manifest.folder, manifest.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void AppVault::saveQuietly() {
    try {
        save();
    } catch (const std::exception&) {
        // load() repairs what the file then says.
    }
}

// One fixed place per identifier. Other methods compare against this text to recognise the vault's
// own items, so they standardise their paths first.
std::string AppVault::destinationFor(const std::string& bundleId) const {
    return standardizedPath((vaultDir_ / (bundleId + ".app")).string());
}

bool AppVault::isSystemAppPath(const std::string& path) const {
    return std::any_of(systemApplicationFolders_.begin(), systemApplicationFolders_.end(),
                       [&](const std::string& folder) { return isAtOrUnder(path, folder); });
}

// Expects a resolved path. The root itself does not count, and the first match in the given order
// wins. The pointer refers into applicationRoots_ and must not outlive a change to it.
const std::string* AppVault::containingRoot(const std::string& realPath) const {
    for (const std::string& root : applicationRoots_) {
        if (root != realPath && realPath.starts_with(prefixOf(root))) return &root;
    }
    return nullptr;
}

} // namespace qvn
