#pragma once
// One app in the vault, as the vault manifest records it.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace qvn {

// A move of the entry's bundle that was recorded before it started and has
// not been confirmed yet; a load finds one only after a crash.
enum class VaultMove { none, vaulting, restoring };

struct VaultEntry {
    std::string bundleId;
    std::string name;         // the display name the caller gave
    std::string originalPath; // standardised path the bundle was moved from
    std::string vaultPath;    // the vault folder, then the bundle id and ".app"
    double hiddenAt = 0;      // seconds since 1970; the file counts from 2001
    VaultMove pending = VaultMove::none; // written as "pending" only while set
    bool operator==(const VaultEntry&) const = default;
};

// The manifest: a JSON array of entries in vault order. Every member must be
// present and of its kind; members the format does not know are ignored.
// Decoding throws JsonError.
nlohmann::json encodeVaultManifest(const std::vector<VaultEntry>& entries);
std::vector<VaultEntry> decodeVaultManifest(const nlohmann::json& manifest);

} // namespace qvn
