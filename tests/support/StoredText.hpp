#pragma once
// Texts that fill a stored-text bound exactly, with every kind of character
// the JSON writers treat apart, for checking that what the bounds allow
// loads again.

#include <cstddef>
#include <string>
#include <string_view>

namespace qvn::testing {

// `prefix`, then in turn a control character, a quote, a backslash, a line
// break, a tab, a two-byte letter, DEL, a CJK character, a character outside
// the Basic Multilingual Plane and a plain letter, then plain letters, until
// the text takes exactly `bytes` as written (jsonStringBytes). It ends with a
// plain letter, so trimming leaves it whole. `prefix` must take less.
std::string textStoredIn(std::size_t bytes, std::string_view prefix = {});

} // namespace qvn::testing
