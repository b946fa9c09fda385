#pragma once
// JSON text in and out, the same way for every file and message of the
// system. Reading keeps Booleans, integers and fractions apart (nlohmann's
// kinds) and accepts only valid UTF-8. Writing sorts keys at every level,
// writes text as UTF-8 (no \u escapes, "/" as is) and numbers so that they
// read back as the same value; a fraction with no fractional part keeps its
// kind and prints as "300.0".

#include "QVNCore/Support/JsonError.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace qvn {

// Far deeper than any file of the system; a deeper text is refused before
// anything that walks values recursively (copies, codecs) can overflow the
// stack on it.
inline constexpr int kMaxJsonDepth = 512;

// Throws JsonError on malformed JSON, invalid UTF-8, a number too large for a
// double, nesting deeper than kMaxJsonDepth, or anything after the value.
nlohmann::json parseJson(std::string_view text);

// Two-space indentation, one member per line, ending in a newline.
std::string toPrettyJson(const nlohmann::json& value);

// No added white space and no trailing newline.
std::string toCompactJson(const nlohmann::json& value);

// How many bytes the writers above give `text` between its quotes: a quote
// or backslash takes 2, a control character 2 or 6, every other character
// its UTF-8 bytes. Limits on what the system stores are counted this way, so
// that the file they allow stays within what a later read takes. Throws
// JsonError on invalid UTF-8, as the writers do.
std::size_t jsonStringBytes(std::string_view text);

} // namespace qvn
