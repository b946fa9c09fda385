/*
 * Trims one closing full stop: "Gone.." becomes "Gone.", and empty text stays empty.
 */
#include "QuorvaneApp/State/Clause.hpp"

namespace qvn {

std::string asClause(std::string_view sentence) {
    if (sentence.ends_with('.')) sentence.remove_suffix(1);
    return std::string(sentence);
}

} // namespace qvn
