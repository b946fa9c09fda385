/*
 * Converts UTF-8 to ICU's UTF-16 strings, applies a Unicode case mapping there, and turns the
 * result back or searches in it.
 */
#include "QVNCore/Support/UnicodeText.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qvn {

namespace {

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8Of(const icu::UnicodeString& unicode) {
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

} // namespace

// The root locale keeps the result the same whatever language the account uses: "I" gives "i"
// under Turkish settings too.
std::string lowercased(std::string_view text) { return utf8Of(unicodeOf(text).toLower(icu::Locale::getRoot())); }

// Without a break iterator of its own, toTitle finds words as the locale's
// word boundaries do.
std::string capitalized(std::string_view text) {
    return utf8Of(unicodeOf(text).toTitle(nullptr, icu::Locale::getRoot()));
}

bool containsIgnoringCase(std::string_view text, std::string_view query) {
    if (query.empty()) return true;
    icu::UnicodeString folded = unicodeOf(text);
    icu::UnicodeString foldedQuery = unicodeOf(query);
    // Full folding can lengthen text ("ß" becomes "ss"), so a position found below would not fit
    // `text`; only its existence is used.
    folded.foldCase();
    foldedQuery.foldCase();
    return folded.indexOf(foldedQuery) >= 0;
}

} // namespace qvn
