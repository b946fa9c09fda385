#pragma once
// The vault of Focus Shield: moves an application bundle out of the
// application folders into a vault folder and back, and keeps a manifest of
// what it holds and where each app came from. It only checks, moves bundles
// and keeps the manifest; quitting and relaunching apps belong to its owner.
//
// A manifest that exists but was not loaded is never overwritten: until a
// load or a save succeeds, every preflight, vault and save refuses with
// manifestNotLoaded while the file is there.
//
// Not thread-safe; it blocks on the file system. Its owner calls it from one
// thread at a time.

#include "QVNCore/Services/VaultEntry.hpp"
#include "QVNCore/Services/VaultError.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

class AppVault {
public:
    // Seconds since 1970 of the moment an app is vaulted.
    using Clock = std::function<double()>;

    // Where the application keeps both, inside its configuration folder.
    static constexpr const char* kManifestFileName = "vault-manifest.json";
    static constexpr const char* kVaultFolderName = "vault";

    // "/Applications" (through the path mapping, so on this machine inside
    // the platform root; left out when the mapping refuses it) and
    // "Applications" in the home folder, in that order.
    static std::vector<std::filesystem::path> defaultApplicationRoots();

    // 1 to 200 ASCII letters, digits, ".", "-" or "_", ending in a letter or
    // a digit.
    static bool isUsableBundleId(std::string_view bundleId);

    // Takes the roots' real paths now; reads nothing else. `now` defaults to
    // the system clock. A manifest in a held folder keeps the vault to that
    // folder: the manifest records the vault by its path, so the vault is
    // used only while that path leads to the held folder.
    AppVault(StateLocation manifestURL, std::filesystem::path vaultDir,
             const std::vector<std::filesystem::path>& applicationRoots, Clock now = {});

    const StateLocation& manifestURL() const { return manifestURL_; }
    const std::filesystem::path& vaultDir() const { return vaultDir_; }
    const std::vector<VaultEntry>& entries() const { return entries_; }

    // A missing manifest is an empty vault. Throws std::system_error or
    // JsonError on a file that cannot be read or decoded, and then changes
    // nothing. After a crash mid-move it finishes or undoes that move, so
    // each bundle is in one place and listed exactly when it is in the
    // vault, and saves what it changed.
    void load();
    // Throws VaultError (manifestNotLoaded), std::filesystem_error or
    // std::system_error; the previous file then stays as it was.
    void save();

    // Reads the file system only. System apps are refused before the bundle
    // is looked for, and an app inside another bundle is never eligible.
    VaultEligibility eligibility(const std::string& bundleId, const std::string& bundlePath) const;

    // Throws the first VaultError a vault of this bundle would meet, and
    // changes nothing. Besides the path, the bundle's Info.plist must name
    // the same identifier, and not one of the platform vendor's.
    void preflightVault(const std::string& bundleId, const std::string& bundlePath) const;

    // Records the move, moves the bundle into the vault and confirms it.
    // When the manifest cannot be written the bundle is moved back and the
    // entry dropped before the error is thrown.
    VaultEntry vault(const std::string& bundleId, const std::string& name, const std::string& bundlePath);

    // Moves the bundle back to where it came from and returns that path.
    // Vault and restore throw VaultError (folderMoved) and change nothing
    // while the held folder is not at its path.
    // When the manifest cannot be written the bundle goes back into the vault
    // and its entry is appended again before the error is thrown.
    std::filesystem::path restore(const std::string& bundleId);

private:
    void requireFolderInPlace() const;
    bool manifestExists() const;
    void saveQuietly();
    bool reconcile();
    bool listUnlistedBundles();
    std::string destinationFor(const std::string& bundleId) const;
    bool isSystemAppPath(const std::string& path) const;
    // The first root, other than the path itself, the path lies under.
    const std::string* containingRoot(const std::string& realPath) const;

    StateLocation manifestURL_;
    std::filesystem::path vaultDir_;
    std::vector<VaultEntry> entries_;
    std::vector<std::string> applicationRoots_;
    std::vector<std::string> systemApplicationFolders_;
    Clock now_;
    bool manifestSynchronized_ = false;
};

} // namespace qvn
