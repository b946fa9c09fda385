#include "QVNCore/Support/NaturalCompare.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <memory>
#include <string>

namespace qvn {
namespace {

std::unique_ptr<icu::Collator> makeCollator(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    made->setStrength(icu::Collator::TERTIARY);
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) return nullptr;
    return made;
}

// The C and POSIX locales name no language; ICU maps them to a locale that
// orders by code point, which is no natural order at all.
icu::Locale processLocale() {
    const icu::Locale locale = icu::Locale::getDefault();
    if (locale.isBogus() || std::string_view(locale.getName()) == "en_US_POSIX") return icu::Locale::getRoot();
    return locale;
}

// Built once, from the environment at the first comparison, and then only
// read, which ICU allows from any thread.
const icu::Collator* processCollator() {
    static const std::unique_ptr<icu::Collator> instance = [] {
        auto made = makeCollator(processLocale());
        return made ? std::move(made) : makeCollator(icu::Locale::getRoot());
    }();
    return instance.get();
}

std::strong_ordering toOrdering(UCollationResult result) {
    if (result == UCOL_LESS) return std::strong_ordering::less;
    if (result == UCOL_GREATER) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

std::strong_ordering compareWith(const icu::Collator* ordering, std::string_view a, std::string_view b) {
    if (ordering) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = ordering->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL) return toOrdering(result);
    }
    return a <=> b;
}

} // namespace

std::strong_ordering naturalCompare(std::string_view a, std::string_view b) {
    return compareWith(processCollator(), a, b);
}

std::strong_ordering naturalCompareIn(std::string_view locale, std::string_view a, std::string_view b) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getRoot() : icu::Locale(std::string(locale).c_str());
    const auto ordering = makeCollator(chosen);
    return compareWith(ordering ? ordering.get() : processCollator(), a, b);
}

} // namespace qvn
