/*
 * Builds both errors through the private constructor, so a kind gets its text here and nowhere
 * else.
 */
#include "QVNCore/KeepAwake/SessionError.hpp"

namespace qvn {

SessionError SessionError::helperUnavailable(const std::string& description) {
    return SessionError(Kind::helperUnavailable, description);
}

SessionError SessionError::invalidDuration() {
    return SessionError(Kind::invalidDuration, "Duration must be a positive number of seconds.");
}

} // namespace qvn
