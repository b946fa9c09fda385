#pragma once
// The application side of Focus Shield: owns the rules and the app vault of
// the Focus folder (the configuration folder unless one is given), loads
// both with recovery, and publishes one FocusSnapshot. Main executor only.

#include "QuorvaneApp/State/ChallengePresenting.hpp"
#include "QuorvaneApp/State/FocusSnapshot.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Services/AppVault.hpp"
#include "QVNCore/Services/FocusShield.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class FocusController {
public:
    // Seconds since 1970; the system clock when empty.
    using Clock = std::function<double()>;

    // Reads no file. The challenge panel is the recording one unless the
    // shell passes its own.
    explicit FocusController(std::optional<std::filesystem::path> directory = std::nullopt, Clock now = {},
                             const ChallengePresenting::Factory& makeChallenge = RecordingChallengePresenter::factory());
    FocusController(const FocusController&) = delete;
    FocusController& operator=(const FocusController&) = delete;

    // Assigned only when it differs, so observers wake for real changes.
    Published<FocusSnapshot> snapshot;
    FocusShield shield;
    AppVault vault;
    std::unique_ptr<ChallengePresenting> challenge;
    bool isBusy = false;
    std::optional<std::string> lastError;
    std::optional<std::string> loadWarning;
    bool vaultUnavailable = false;
    // Called after a vault or restore succeeded.
    std::function<void()> onVaultChanged;
    std::vector<VaultEntry> cachedVaultEntries;

    // Reads the rules (an unreadable file is kept aside as
    // focus-shield.json.corrupt and the defaults apply) and the vault
    // manifest (unreadable: vault actions are refused), then publishes.
    // Never fails.
    void load();
    void publish();
    // On failure only sets lastError; the caller publishes next.
    void save();

private:
    double now() const;

    Clock now_;
};

} // namespace qvn
