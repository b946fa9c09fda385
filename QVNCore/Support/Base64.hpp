#pragma once
// Base64 text of bytes: the standard alphabet, with padding, no line breaks.

#include <string>
#include <string_view>

namespace qvn {

std::string base64Encoded(std::string_view bytes);

} // namespace qvn
