#include "QVNCore/Support/UnicodeText.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qvn {

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string result;
    unicode.toLower(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}

} // namespace qvn
