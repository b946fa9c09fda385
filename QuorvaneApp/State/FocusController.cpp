#include "QuorvaneApp/State/FocusController.hpp"

#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/Support/MoveItem.hpp"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

namespace qvn {
namespace {

namespace fs = std::filesystem;

fs::path focusFolder(const std::optional<fs::path>& directory) {
    return directory ? *directory : AppConfig::defaultStoreURL().parent_path();
}

// Moves the unreadable rules file aside; the warning says where, or why the
// file could not be read when it could not be moved.
std::string setAsideUnreadableRules(const fs::path& rules, const std::string& loadError) {
    fs::path recovery = rules;
    recovery += ".corrupt";
    std::error_code ignored;
    fs::remove_all(recovery, ignored);
    try {
        moveItem(rules, recovery);
    } catch (const fs::filesystem_error&) {
        return "Focus settings could not be read: " + loadError;
    }
    return "Focus settings were unreadable and were reset. The old file is kept as " + recovery.filename().string() +
           ".";
}

} // namespace

FocusController::FocusController(std::optional<fs::path> directory, Clock now,
                                 const ChallengePresenting::Factory& makeChallenge)
    : shield(focusFolder(directory) / FocusShield::kFileName, now),
      vault(focusFolder(directory) / AppVault::kManifestFileName, focusFolder(directory) / AppVault::kVaultFolderName,
            AppVault::defaultApplicationRoots(), now),
      challenge(makeChallenge()),
      now_(std::move(now)) {}

double FocusController::now() const {
    if (now_) return now_();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void FocusController::load() {
    try {
        shield.load();
    } catch (const std::exception& error) {
        loadWarning = setAsideUnreadableRules(shield.configURL(), error.what());
        try {
            shield.load();
        } catch (const std::exception&) {
            // The defaults the shield was built with stay.
        }
    }
    try {
        vault.load();
        vaultUnavailable = false;
    } catch (const std::exception& error) {
        vaultUnavailable = true;
        const std::string text = std::string("The vault manifest could not be read: ") + error.what() +
                                 ". Vault actions are disabled until it is fixed.";
        loadWarning = loadWarning ? *loadWarning + " " + text : text;
    }
    cachedVaultEntries = vault.entries();
    publish();
}

void FocusController::publish() {
    const FocusConfig& rules = shield.config;
    snapshot.setIfChanged(FocusSnapshot{shield.isActive(now()), rules.sessionEnd, rules.blockedBundleIds,
                                        rules.hiddenBundleIds, rules.vaultedBundleIds, rules.challenge,
                                        rules.graceSeconds, cachedVaultEntries, lastError, loadWarning, isBusy,
                                        vaultUnavailable});
}

void FocusController::save() {
    try {
        shield.save();
    } catch (const std::exception& error) {
        lastError = std::string("Could not save focus settings: ") + error.what();
    }
}

} // namespace qvn
