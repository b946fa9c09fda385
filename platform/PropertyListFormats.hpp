#pragma once
// The three encodings behind parsePropertyList.

#include "platform/PropertyList.hpp"

namespace qvn::platform {

// Nesting beyond this is refused rather than followed.
inline constexpr int kPropertyListMaxDepth = 512;

bool isValidUtf8Text(std::string_view bytes);
void appendUtf8(std::string& out, char32_t code);

std::optional<PropertyList> parseXmlPropertyList(std::string_view text);

// The old text format: braces, parentheses, quoted strings.
std::optional<PropertyList> parseOpenStepPropertyList(std::string_view text);
// Whether text that is not binary is in the old text format rather than XML.
bool looksLikeOpenStep(std::string_view text);

// `bytes` starts with "bplist00".
std::optional<PropertyList> parseBinaryPropertyList(std::string_view bytes);

} // namespace qvn::platform
