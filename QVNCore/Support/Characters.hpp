#pragma once
// Counting and cutting UTF-8 text in user-perceived characters (a letter
// with its combining marks, a whole emoji), as limits shown to people count.

#include <cstdint>
#include <string>
#include <string_view>

namespace qvn {

std::int64_t characterCount(std::string_view text);

// The text's first `limit` characters, or all of it when it holds no more.
std::string leadingCharacters(std::string_view text, std::int64_t limit);

// True for a non-empty text of `least` to `most` characters; stops counting
// past `most`, so a long text costs no more than a short one.
bool hasCharacterCountBetween(std::string_view text, std::int64_t least, std::int64_t most);

} // namespace qvn
