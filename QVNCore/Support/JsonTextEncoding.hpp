#pragma once
// JSON text arrives in UTF-8, UTF-16 or UTF-32, either byte order, with or
// without a byte-order mark; the encoding is read from the bytes themselves
// (the mark, else where the zero bytes of the first ASCII characters lie).

#include <optional>
#include <string>
#include <string_view>

namespace qvn {

// The text as UTF-8 without a byte-order mark; nothing when the bytes are not
// valid in the encoding found. UTF-8 input comes back as it is (its validity
// is the parser's to check). A trailing partial code unit of zero bytes is
// dropped: it is what is left of a line's end cut at its "\n" byte.
std::optional<std::string> jsonTextAsUtf8(std::string_view bytes);

} // namespace qvn
