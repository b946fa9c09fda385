/*
 * Builds the user's text for each vault refusal and keeps the reason beside it for code to
 * inspect. One constructor takes a kind with its payload, the other an eligibility, and each hands
 * its finished text to std::runtime_error, which what() then returns.
 */
#include "QVNCore/Services/VaultError.hpp"

namespace qvn {
namespace {

std::string eligibilityText(VaultEligibility eligibility) {
    switch (eligibility) {
    case VaultEligibility::eligible:
        return "The app bundle is eligible.";
    case VaultEligibility::systemApp:
        return "Apple and system apps cannot be vaulted.";
    case VaultEligibility::outsideApplications:
        return "Only apps in /Applications or ~/Applications can be vaulted.";
    case VaultEligibility::missing:
        return "The app bundle no longer exists.";
    }
    // Reached only by a value outside the enumeration, as every named case returns above.
    return {};
}

std::string description(VaultError::Kind kind, const std::string& payload) {
    using Kind = VaultError::Kind;
    switch (kind) {
    case Kind::invalidBundleId:
        return payload + " is not a usable bundle identifier.";
    // The text for this kind depends on the eligibility, which is not known here; the other
    // constructor supplies it.
    case Kind::ineligible:
        return {};
    case Kind::alreadyVaulted:
        return payload + " is already in the vault.";
    case Kind::destinationOccupied:
        return "The vault already contains an item at " + payload + ".";
    case Kind::notVaulted:
        return payload + " is not in the vault.";
    case Kind::vaultedBundleMissing:
        return "The vaulted bundle is missing at " + payload + ".";
    case Kind::originalPathOccupied:
        return "The original location is occupied: " + payload + ".";
    case Kind::invalidVaultPath:
        return "The manifest points outside the vault: " + payload + ".";
    case Kind::manifestNotLoaded:
        return "The vault manifest at " + payload + " was not loaded; refusing to overwrite it.";
    case Kind::folderMoved:
        return "The configuration folder " + payload +
               " was moved, replaced or removed while Quorvane runs, so the vault cannot be used until Quorvane is "
               "started again.";
    }
    return {};
}

} // namespace

// The base is initialised before the members, so the description reads the payload before it is
// moved into payload_.
VaultError::VaultError(Kind kind, std::string payload)
    : std::runtime_error(description(kind, payload)), kind_(kind), payload_(std::move(payload)) {}

// payload_ stays empty here; the eligibility alone tells two ineligible errors apart.
VaultError::VaultError(VaultEligibility eligibility)
    : std::runtime_error(eligibilityText(eligibility)), kind_(Kind::ineligible), eligibility_(eligibility) {}

} // namespace qvn
