/*
 * Builds the disk cleanup errors: each factory pairs a kind with the text what() returns, and
 * equality needs both to match.
 */
#include "QVNCore/Services/CleanupError.hpp"

#include <cstring>

namespace qvn {

CleanupError::CleanupError(Kind kind, const std::string& description)
    : std::runtime_error(description), kind_(kind) {}

CleanupError CleanupError::failed(std::string text) { return CleanupError(Kind::failed, text); }

CleanupError CleanupError::unknownCandidate() { return CleanupError(Kind::unknownCandidate, "Not a cleanable cache."); }

CleanupError CleanupError::outsideHome() {
    return CleanupError(Kind::outsideHome, "Refusing to delete outside your home folder.");
}

// what() returns a pointer, so strcmp is needed to compare the texts and not the addresses.
bool CleanupError::operator==(const CleanupError& other) const {
    return kind_ == other.kind_ && std::strcmp(what(), other.what()) == 0;
}

} // namespace qvn
