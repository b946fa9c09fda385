#pragma once
// A translated text with `code` spans, as rich text for a label: each pair
// of backticks becomes inline code shown without them, and everything else
// is escaped, so no character of the text or its translation reads as
// markup. A backtick without its pair stays as written.

#include <string>
#include <string_view>

namespace qvn {

std::string inlineCodeMarkup(std::string_view text);

} // namespace qvn
