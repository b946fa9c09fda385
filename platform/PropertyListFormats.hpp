#pragma once
// The two encodings behind parsePropertyList.

#include "platform/PropertyList.hpp"

namespace qvn::platform {

// Nesting beyond this is refused rather than followed.
inline constexpr int kPropertyListMaxDepth = 512;

bool isValidUtf8Text(std::string_view bytes);
void appendUtf8(std::string& out, char32_t code);

std::optional<PropertyList> parseXmlPropertyList(std::string_view text);

// `bytes` starts with "bplist00".
std::optional<PropertyList> parseBinaryPropertyList(std::string_view bytes);

} // namespace qvn::platform
