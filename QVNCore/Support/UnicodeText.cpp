#include "QVNCore/Support/UnicodeText.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qvn {
namespace {

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = unicodeOf(text);
    std::string result;
    unicode.toLower(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}

bool containsIgnoringCase(std::string_view text, std::string_view query) {
    if (query.empty()) return true;
    icu::UnicodeString folded = unicodeOf(text);
    icu::UnicodeString foldedQuery = unicodeOf(query);
    folded.foldCase();
    foldedQuery.foldCase();
    return folded.indexOf(foldedQuery) >= 0;
}

} // namespace qvn
