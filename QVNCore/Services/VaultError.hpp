#pragma once
// Whether an app may go into the vault, and the vault's refusals.

#include <stdexcept>
#include <string>

namespace qvn {

enum class VaultEligibility { eligible, systemApp, outsideApplications, missing };

// what() is the text the user sees. Two errors are equal when their case and
// payload are.
class VaultError : public std::runtime_error {
public:
    enum class Kind {
        invalidBundleId,      // payload: the bundle id as given
        ineligible,           // payload: eligibility()
        alreadyVaulted,       // payload: the bundle id
        destinationOccupied,  // payload: the destination path
        notVaulted,           // payload: the bundle id
        vaultedBundleMissing, // payload: the entry's vault path as stored
        originalPathOccupied, // payload: the entry's original path as stored
        invalidVaultPath,     // payload: the entry's vault path as stored
        manifestNotLoaded,    // payload: the manifest's path
        folderMoved,          // payload: the configuration folder's path
    };

    VaultError(Kind kind, std::string payload);
    explicit VaultError(VaultEligibility eligibility);

    Kind kind() const { return kind_; }
    // Empty for ineligible.
    const std::string& payload() const { return payload_; }
    // eligible for every case but ineligible.
    VaultEligibility eligibility() const { return eligibility_; }

    bool operator==(const VaultError& other) const {
        return kind_ == other.kind_ && payload_ == other.payload_ && eligibility_ == other.eligibility_;
    }

private:
    Kind kind_;
    std::string payload_;
    VaultEligibility eligibility_ = VaultEligibility::eligible;
};

} // namespace qvn
