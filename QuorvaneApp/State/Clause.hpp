#pragma once
// Descriptions that end their own sentence, quoted inside a longer one.

#include <string>
#include <string_view>

namespace qvn {

// `sentence` without the one full stop at its end, for a text that goes on
// with ". " after it: every helper and file error already ends in one, and
// the longer sentence must not show two.
std::string asClause(std::string_view sentence);

} // namespace qvn
