/*
 * Converts vault entries to manifest JSON and back. Decoding goes from the array through one
 * object at a time to its members, and a fault found at any of these levels leaves as a JsonError.
 * Both directions share the two words for a pending move and apply opposite shifts to the hiding
 * time.
 */
#include "QVNCore/Services/VaultEntry.hpp"

#include "QVNCore/Support/JsonMembers.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

// Unwraps a member that must be there; an empty optional becomes an error that names the key.
template <class T>
T required(std::optional<T> value, const char* key) {
    if (!value) throw JsonError(std::string("The vault manifest entry lacks \"") + key + "\"");
    return std::move(*value);
}

constexpr const char* kVaulting = "vaulting";
constexpr const char* kRestoring = "restoring";

// An unknown word is read as no pending move: the bundle's place decides.
VaultMove decodeMove(const std::optional<std::string>& word) {
    // A missing member arrives as an empty optional, which equals neither word and so also ends as
    // none.
    if (word == kVaulting) return VaultMove::vaulting;
    if (word == kRestoring) return VaultMove::restoring;
    return VaultMove::none;
}

VaultEntry decodeEntry(const nlohmann::json& object) {
    if (!object.is_object()) throw JsonError("A vault manifest entry is not an object");
    // The values follow the field order of VaultEntry. Braces evaluate them from left to right, so
    // the first missing member is the one reported.
    return {required(optionalString(object, "bundleId"), "bundleId"),
            required(optionalString(object, "name"), "name"),
            required(optionalString(object, "originalPath"), "originalPath"),
            required(optionalString(object, "vaultPath"), "vaultPath"),
            secondsSince1970FromSecondsSince2001(required(optionalNumber(object, "hiddenAt"), "hiddenAt")),
            decodeMove(optionalString(object, "pending"))};
}

} // namespace

nlohmann::json encodeVaultManifest(const std::vector<VaultEntry>& entries) {
    nlohmann::json manifest = nlohmann::json::array();
    for (const VaultEntry& entry : entries) {
        manifest.push_back({{"bundleId", entry.bundleId},
                            {"name", entry.name},
                            {"originalPath", entry.originalPath},
                            {"vaultPath", entry.vaultPath},
                            {"hiddenAt", secondsSince2001(entry.hiddenAt)}});
        if (entry.pending != VaultMove::none) {
            manifest.back()["pending"] = entry.pending == VaultMove::vaulting ? kVaulting : kRestoring;
        }
    }
    return manifest;
}

std::vector<VaultEntry> decodeVaultManifest(const nlohmann::json& manifest) {
    if (!manifest.is_array()) throw JsonError("The vault manifest is not an array");
    std::vector<VaultEntry> entries;
    // One bad entry throws out of the loop, so a caller gets the whole list or none of it.
    for (const nlohmann::json& object : manifest) entries.push_back(decodeEntry(object));
    return entries;
}

} // namespace qvn
