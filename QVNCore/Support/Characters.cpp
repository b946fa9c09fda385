/*
 * Counts and cuts UTF-8 text at ICU's character boundaries. Text is first converted to UTF-16,
 * because the boundaries are UTF-16 offsets. The cut and the range check share a helper that stops
 * at its limit, while the full count walks the text to its end.
 */
#include "QVNCore/Support/Characters.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace qvn {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The UTF-16 offset after the first `limit` characters, or the text's length
// when it holds no more than that.
int32_t offsetAfterCharacters(const icu::UnicodeString& text, std::int64_t limit) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator a UTF-16 unit counts as a character, here and in characterCount, so the
    // two still agree.
    if (U_FAILURE(status)) return std::min<int32_t>(text.length(), static_cast<int32_t>(limit));
    breaks->setText(text);
    int32_t offset = 0;
    // The offset test ends the loop at the text's end, before next() could return DONE (-1) and
    // overwrite the offset.
    for (std::int64_t count = 0; count < limit && offset < text.length(); ++count) offset = breaks->next();
    return offset;
}

} // namespace

std::int64_t characterCount(std::string_view text) {
    const icu::UnicodeString unicode = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return unicode.length();
    breaks->setText(unicode);
    std::int64_t count = 0;
    while (breaks->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::string leadingCharacters(std::string_view text, std::int64_t limit) {
    const icu::UnicodeString unicode = fromUtf8(text);
    const int32_t end = offsetAfterCharacters(unicode, limit);
    // Gives back the caller's own bytes; a trip through UTF-16 would turn invalid sequences into
    // U+FFFD.
    if (end >= unicode.length()) return std::string(text);
    std::string prefix;
    unicode.tempSubString(0, end).toUTF8String(prefix);
    return prefix;
}

bool hasCharacterCountBetween(std::string_view text, std::int64_t least, std::int64_t most) {
    const icu::UnicodeString unicode = fromUtf8(text);
    // With least 2 and most 3, a text of 2 characters passes: the offset after 1 falls short of
    // the end, the offset after 3 is the end.
    return !text.empty() && offsetAfterCharacters(unicode, least - 1) < unicode.length() &&
           offsetAfterCharacters(unicode, most) == unicode.length();
}

} // namespace qvn
