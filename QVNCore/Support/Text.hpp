#pragma once
// UTF-8 decoding and trimming as the system's readers need them.

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

// Decodes bytes as UTF-8, replacing every invalid sequence with U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

// The bytes themselves when they are valid UTF-8, else nothing.
std::optional<std::string> decodeUtf8Strict(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);

// The byte offset of the first character of valid UTF-8 `text` that is
// `ascii` alone, or npos: an "=" that a combining mark follows is another
// character, compared character by character.
std::size_t findCharacter(std::string_view text, char ascii);

// Removes Unicode white space and newlines from both ends.
std::string trimWhitespaceAndNewlines(std::string_view text);

// True when the text holds nothing but Unicode spaces and tabs (or nothing
// at all); a line break counts as content.
bool isBlankLine(std::string_view text);

// Base 10, whatever the locale.
std::string decimalText(std::int64_t value);

// The pieces between runs of Unicode white space and newlines, without empty
// ones. Invalid UTF-8 sequences count as part of a piece.
std::vector<std::string> splitAtWhitespace(std::string_view text);

} // namespace qvn
