/*
 * Compares exactly after trimming the ends, so inner spacing still counts.
 */
#include "QVNCore/Services/TypeChallenge.hpp"

#include "QVNCore/Support/Text.hpp"

namespace qvn {

bool TypeChallenge::validate(std::string_view typed) { return trimWhitespaceAndNewlines(typed) == passage; }

} // namespace qvn
